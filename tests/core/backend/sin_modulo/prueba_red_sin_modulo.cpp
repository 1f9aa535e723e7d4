// Built into a folder of its own, where the network module is found neither beside the
// program nor in the folder above it: a request ends as a network failure that says the
// module is missing, the hosted backend's client turns it into its network error, and a
// WebSocket reports an error; nothing crashes.

#include "core/backend/backend_error.h"
#include "core/backend/supabase/cliente_http.h"
#include "core/platform/red.h"

#include "support/soporte.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

int fallosSinModulo = 0;

void comprobarSinModulo(bool condicion, const char *que) {
    if (condicion) return;
    ++fallosSinModulo;
    std::fprintf(stderr, "FALLA: %s\n", que);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);

    qx::ClienteRed cliente;
    qx::PeticionRed p;
    p.url = QUrl(QStringLiteral("http://127.0.0.1:1/"));
    const qx::RespuestaRed r = qxtest::esperar(cliente.enviar(p));
    comprobarSinModulo(r.fallo == qx::FalloRed::red && !r.estado, "la petición falla como de red");
    comprobarSinModulo(r.textoError.contains(QStringLiteral("falta el módulo de red")),
                       "el texto dice que falta el módulo de red");
    comprobarSinModulo(!qx::errorModuloRed().isEmpty(), "se sabe por qué no se cargó");

    qx::SupabaseConfig config;
    config.url = QUrl(QStringLiteral("https://proyecto.example"));
    qx::supabase::ClienteHttp http(config, &app);
    try {
        qxtest::esperar(http.enviar({}, "token"));
        comprobarSinModulo(false, "el cliente del backend alojado lanza su error de red");
    } catch (const qx::BackendError &e) {
        comprobarSinModulo(e.code() == qx::codigos::red, "código de error de red");
        comprobarSinModulo(QString::fromStdString(e.what()).contains(
                               QStringLiteral("Error de red: falta el módulo de red")),
                           "mensaje de error de red en español");
    }

    QString errorSocket;
    qx::EventosWebSocket eventos;
    eventos.alFallar = [&](const QString &texto, bool conectada) {
        if (!conectada) errorSocket = texto;
    };
    qx::ConexionWebSocket socket(eventos);
    socket.abrir(QUrl(QStringLiteral("ws://127.0.0.1:1/")));
    socket.enviarTexto(QStringLiteral("nada"));
    qxtest::procesarEventos(50);
    comprobarSinModulo(errorSocket == qx::textoSinModuloRed(), "el socket informa del fallo");

    if (fallosSinModulo == 0) std::printf("PASA: sin el módulo de red, error de red en español\n");
    return fallosSinModulo == 0 ? 0 : 1;
}
