// The baseline of the start-up benchmark: a bare Qt Widgets program that shows one window
// with a label and ends right after the label's first paint, without any teardown.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

class VigiaVentanaDesnuda : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && !visto_ && qobject_cast<QLabel *>(o)) {
            visto_ = true;
            QTimer::singleShot(0, [] {
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool visto_ = false;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.installEventFilter(new VigiaVentanaDesnuda(&app));
    QTimer::singleShot(30000, [] { std::_Exit(3); });
    QWidget w;
    w.resize(1280, 800);
    auto *l = new QLabel(QStringLiteral("Iniciar sesión"), &w);
    l->move(600, 380);
    w.show();
    return app.exec();
}
