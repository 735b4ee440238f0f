// The yardstick of the start benchmark: a bare Qt window holding one empty table view, and nothing else.
//
//   bare_table_window [--size WxH]

#include <QApplication>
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
    layout->addWidget(new QTableView);
    for (int i = 1; i + 1 < argc; ++i) {
        int width = 0, height = 0;
        if (std::strcmp(argv[i], "--size") == 0 && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2)
            window.resize(width, height);
    }
    window.show();
    return app.exec();
}
