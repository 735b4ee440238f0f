# Qt's headers, Qt Test's above all, are most of what each test compiles. They are compiled once into a
# precompiled header that every test shares: one for the tests without widgets, one for those with them.
# A header is reused only where the macros match, so every test of a kind links the same Qt modules, and
# Qt Test's macros naming each test's folders (for QFINDTESTDATA, which no test uses) are left out.
get_target_property(ponteva_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER ponteva_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${ponteva_test_definitions}")

set(PONTEVA_PCH_HEADERS <QTest> <QSignalSpy> <QTemporaryDir> <QProcess> <QByteArray> <QString> <QList>
  <QHash> <QObject> <QTimer> <QDateTime> <QFile> <QUdpSocket> <QTcpSocket> <QSerialPort> <optional>
  <functional> <memory> <vector> <chrono>)
set(PONTEVA_PCH_CORE_LIBS Qt6::Test Qt6::Core Qt6::Gui Qt6::Network Qt6::SerialPort)
set(PONTEVA_PCH_WIDGETS_LIBS ${PONTEVA_PCH_CORE_LIBS} Qt6::Widgets Qt6::PrintSupport)

file(WRITE "${CMAKE_BINARY_DIR}/pch/empty.cpp" "")
foreach(kind CORE WIDGETS)
  string(TOLOWER "ponteva_pch_${kind}" name)
  add_library(${name} OBJECT "${CMAKE_BINARY_DIR}/pch/empty.cpp")
  target_link_libraries(${name} PRIVATE ${PONTEVA_PCH_${kind}_LIBS})
  set(headers ${PONTEVA_PCH_HEADERS})
  if(kind STREQUAL "WIDGETS")
    list(APPEND headers <QWidget> <QAction> <QTableView> <QMainWindow> <QLabel> <QPushButton>)
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endforeach()

# ponteva_precompile(<test> CORE|WIDGETS): the test reuses the precompiled header of its kind.
function(ponteva_precompile target kind)
  target_link_libraries(${target} PRIVATE ${PONTEVA_PCH_${kind}_LIBS})
  string(TOLOWER "ponteva_pch_${kind}" name)
  target_precompile_headers(${target} REUSE_FROM ${name})
endfunction()
