#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dawnfetch"));
    auto *placeholder = new QLabel(QStringLiteral("Dawnfetch 2.5"), &window);
    placeholder->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(placeholder);
    window.resize(640, 400);
    window.show();
    return application.exec();
}
