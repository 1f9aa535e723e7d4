// The baseline of the start-up benchmark: a bare Qt Widgets program that first loads the
// shared libraries listed in the file its first argument names (those the program has loaded
// at its first frame), with `--con-modulos` also those of the modules the program loads
// later (Qt's network stack and PDF viewer), then shows one window with a label and ends
// right after the label's first paint, without any teardown.

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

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

// Loads each library as the dynamic loader would at start (symbols bound when first called).
bool cargar(const char *biblioteca) {
    if (dlopen(biblioteca, RTLD_LAZY | RTLD_GLOBAL)) return true;
    std::fprintf(stderr, "ventana desnuda: %s\n", dlerror());
    return false;
}

bool cargarLista(const char *archivo) {
    std::ifstream lista(archivo);
    std::string ruta;
    while (std::getline(lista, ruta))
        if (!ruta.empty() && !cargar(ruta.c_str())) return false;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && !cargarLista(argv[1])) return 2;
    if (argc > 2 && std::strcmp(argv[2], "--con-modulos") == 0)
        for (const char *b : {"libQt6Network.so.6", "libQt6WebSockets.so.6", "libQt6Pdf.so.6",
                              "libQt6PdfWidgets.so.6"})
            if (!cargar(b)) return 2;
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
