// The Qt 5 Widgets side of the start-up pair: one 890 x 640 window holding a label, shown, its first
// frame painted and handed to the X server, and the program ends. Timed from outside by
// shell_startup.sh like the program and the bare SDL window: process start to that first frame (and
// the exit). Qt's own defaults otherwise (platform plugin, its GL integration, fontconfig).
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>

namespace {
class FirstFrameLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QLabel::paintEvent(e);
        // The backing store is flushed to the window once this paint returns; the single shot runs
        // after that.
        if (!FPainted)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        FPainted = true;
    }

private:
    bool FPainted = false;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstFrameLabel label("System configuration");
    QFont font("sans-serif");
    font.setPixelSize(15);
    font.setBold(true);
    label.setFont(font);
    label.setAlignment(Qt::AlignCenter);
    label.setStyleSheet("background: #f5f6f8; color: #1c2633;");
    label.resize(890, 640);
    label.setWindowTitle("baseline");
    label.show();
    return app.exec();
}
