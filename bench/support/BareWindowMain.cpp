// The floor of the first paint: a bare Qt window in a program that links nothing but the widgets,
// shown at the screen's top left with the main window's size, until it is ended.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Bare : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(230, 230, 230)); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Bare window;
    window.setFixedSize(800, 600);
    window.move(0, 0);
    window.show();
    return app.exec();
}
