// The yardstick of the start benchmark: a bare Qt window holding one empty table view, and nothing else;
// with --text, a line of text above it, the least a window that shows any text must load and paint (the
// font configuration, a font, its glyphs).
//
//   bare_table_window [--size WxH] [--text]

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text") == 0)
            layout->addWidget(new QLabel(QStringLiteral("BC 11 01 0B 13 E1 00 81 2B")));
    }
    layout->addWidget(new QTableView);
    for (int i = 1; i + 1 < argc; ++i) {
        int width = 0, height = 0;
        if (std::strcmp(argv[i], "--size") == 0 && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2)
            window.resize(width, height);
    }
    window.show();
    return app.exec();
}
