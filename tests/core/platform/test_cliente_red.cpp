// Requests through the network module: the module (and Qt's network stack with it) is
// loaded by the first request, not before; answers, error statuses, redirects left alone,
// time limits and refused connections come back as the callers read them; an observer
// sees the head and the body in pieces and can stop a download; closing the client ends
// what still waits.

#include "core/platform/red.h"
#include "core/util/tareas.h"

#include "support/puerto_cerrado.h"
#include "support/soporte.h"

#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

bool moduloRedCargadoClienteRed() {
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!mapas.open(QIODevice::ReadOnly)) return false;
    return mapas.readAll().contains("/libquexal_red.so");
}

// Answers every connection with `respuesta` once the request's head has arrived, in
// pieces of `trozo` bytes one event-loop turn apart (all at once with 0); stays silent
// with an empty answer.
class ServidorClienteRed : public QObject {
public:
    ServidorClienteRed(QByteArray respuesta, int trozo = 0)
        : respuesta_(std::move(respuesta)), trozo_(trozo) {
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                auto recibido = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, recibido] {
                    *recibido += s->readAll();
                    if (!recibido->contains("\r\n\r\n") || respuesta_.isEmpty()) return;
                    peticiones_ << *recibido;
                    recibido->clear();
                    responder(s, 0);
                });
            }
        });
        servidor_.listen(QHostAddress::LocalHost, 0);
    }

    QString url(const QString &camino = QStringLiteral("/")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(servidor_.serverPort()).arg(camino);
    }
    QList<QByteArray> peticiones_;

private:
    void responder(QTcpSocket *s, qsizetype desde) {
        if (desde >= respuesta_.size()) return;
        const qsizetype n = trozo_ > 0 ? trozo_ : respuesta_.size();
        s->write(respuesta_.mid(desde, n));
        s->flush();
        QPointer<QTcpSocket> vivo(s);
        QTimer::singleShot(5, this, [this, vivo, desde, n] {
            if (vivo) responder(vivo, desde + n);
        });
    }

    QTcpServer servidor_;
    QByteArray respuesta_;
    int trozo_;
};

QByteArray respuestaHttpClienteRed(const QByteArray &linea, const QByteArray &cuerpo,
                                   const QByteArray &extra = {}) {
    return "HTTP/1.1 " + linea + "\r\nContent-Length: " + QByteArray::number(cuerpo.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + cuerpo;
}

}  // namespace

class TestClienteRed : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Declared first: QtTest runs the functions in order, and this one needs a process
    // that has not sent anything yet.
    void elModuloSeCargaConLaPrimeraPeticion() {
        ServidorClienteRed servidor(respuestaHttpClienteRed("200 OK", "hola"));
        qx::ClienteRed cliente;
        qx::ConexionWebSocket socket({});
        QVERIFY(!moduloRedCargadoClienteRed());

        qx::PeticionRed p;
        p.url = QUrl(servidor.url());
        const qx::RespuestaRed r = qxtest::esperar(cliente.enviar(p));
        QVERIFY(moduloRedCargadoClienteRed());
        QVERIFY2(qx::errorModuloRed().isEmpty(), qPrintable(qx::errorModuloRed()));
        QCOMPARE(r.estado, std::optional<int>(200));
        QCOMPARE(r.cuerpo, QByteArray("hola"));
        QVERIFY(r.sinError());
    }

    void respuestas_data() {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QByteArray>("respuesta");
        QTest::addColumn<int>("estado");  // -1: none
        QTest::addColumn<int>("fallo");
        QTest::addColumn<bool>("estadoDeError");
        QTest::addColumn<QByteArray>("cuerpo");
        const int ninguno = int(qx::FalloRed::ninguno);
        QTest::newRow("correcta") << QByteArray("GET") << respuestaHttpClienteRed("200 OK", "{}")
                                  << 200 << ninguno << false << QByteArray("{}");
        QTest::newRow("error 404 con su cuerpo")
            << QByteArray("GET") << respuestaHttpClienteRed("404 Not Found", "no está") << 404
            << ninguno << true << QByteArray("no está");
        QTest::newRow("500 a un PATCH")
            << QByteArray("PATCH") << respuestaHttpClienteRed("500 Internal Server Error", "x")
            << 500 << ninguno << true << QByteArray("x");
        QTest::newRow("redirección sin seguir")
            << QByteArray("GET")
            << respuestaHttpClienteRed("302 Found", "", "Location: http://127.0.0.1:1/otra\r\n")
            << 302 << ninguno << false << QByteArray();
        QTest::newRow("servidor mudo: tiempo agotado")
            << QByteArray("GET") << QByteArray() << -1 << int(qx::FalloRed::tiempoAgotado) << false
            << QByteArray();
    }
    void respuestas() {
        QFETCH(QByteArray, metodo);
        QFETCH(QByteArray, respuesta);
        QFETCH(int, estado);
        QFETCH(int, fallo);
        QFETCH(bool, estadoDeError);
        QFETCH(QByteArray, cuerpo);
        ServidorClienteRed servidor(respuesta);
        qx::ClienteRed cliente;
        qx::PeticionRed p;
        p.metodo = metodo;
        p.url = QUrl(servidor.url(QStringLiteral("/rest/v1/x?a=1")));
        p.cabeceras = {{"apikey", "clave-publica"}};
        p.redirecciones = qx::RedireccionesRed::noSeguir;
        p.limiteSinTrafico = std::chrono::milliseconds(300);
        const qx::RespuestaRed r = qxtest::esperar(cliente.enviar(p));
        QCOMPARE(r.estado.value_or(-1), estado);
        QCOMPARE(int(r.fallo), fallo);
        QCOMPARE(r.estadoDeError, estadoDeError);
        QCOMPARE(r.cuerpo, cuerpo);
        QCOMPARE(r.textoError.isEmpty(), fallo == int(qx::FalloRed::ninguno) && !estadoDeError);
        if (!servidor.peticiones_.isEmpty()) {
            const QByteArray &enviada = servidor.peticiones_.first();
            QVERIFY2(enviada.startsWith(metodo + " /rest/v1/x?a=1 HTTP/1.1"), enviada.constData());
            QVERIFY(enviada.contains("apikey: clave-publica\r\n"));
        }
    }

    void puertoCerradoEsFalloDeRed() {
        const quint16 puerto = qxtest::puertoCerrado();
        QVERIFY(puerto != 0);
        qx::ClienteRed cliente;
        qx::PeticionRed p;
        p.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(puerto));
        const qx::RespuestaRed r = qxtest::esperar(cliente.enviar(p));
        QVERIFY(!r.estado);
        QCOMPARE(r.fallo, qx::FalloRed::red);
        QVERIFY(!r.textoError.isEmpty());
    }

    // Closing the client ends a request the server never answers there and then, as a
    // network failure, and answers later requests so without waiting for anything.
    void cerrarTerminaLoQueEspera() {
        ServidorClienteRed servidor{QByteArray()};
        qx::ClienteRed cliente;
        qx::PeticionRed p;
        p.url = QUrl(servidor.url());
        std::optional<qx::RespuestaRed> r;
        auto pedir = [](qx::ClienteRed &c, qx::PeticionRed p,
                        std::optional<qx::RespuestaRed> &r) -> QCoro::Task<void> {
            r = co_await c.enviar(std::move(p));
        };
        qx::sinEsperar(pedir(cliente, p, r));
        QVERIFY(!r);
        cliente.cerrar();
        QVERIFY(r);
        QVERIFY(!r->estado);
        QCOMPARE(r->fallo, qx::FalloRed::red);

        std::optional<qx::RespuestaRed> despues;
        qx::sinEsperar(pedir(cliente, p, despues));
        QVERIFY(despues);
        QCOMPARE(despues->fallo, qx::FalloRed::red);
    }

    // The body in pieces to the observer, after the head with its length; the answer then
    // carries no body. Stopping after the first piece ends the request as a failure.
    void observadorRecibeTrozosYPuedeParar_data() {
        QTest::addColumn<bool>("parar");
        QTest::newRow("entera") << false;
        QTest::newRow("parada tras el primer trozo") << true;
    }
    void observadorRecibeTrozosYPuedeParar() {
        QFETCH(bool, parar);
        const QByteArray cuerpo(4000, 'q');
        ServidorClienteRed servidor(respuestaHttpClienteRed("200 OK", cuerpo), 1000);
        qx::ClienteRed cliente;
        qx::ObservadorRed obs;
        qint64 anunciado = -1;
        QByteArray recibido;
        int trozos = 0;
        obs.alCabeceras = [&](std::optional<int> estado, const qx::CabecerasRed &c) {
            QCOMPARE(estado, std::optional<int>(200));
            anunciado = qx::cabeceraRed(c, "content-length").toLongLong();
        };
        obs.alRecibir = [&](const QByteArray &trozo) {
            recibido += trozo;
            ++trozos;
            if (parar) obs.cancelar();
        };
        qx::PeticionRed p;
        p.url = QUrl(servidor.url());
        const qx::RespuestaRed r = qxtest::esperar(cliente.enviar(p, &obs));
        QCOMPARE(anunciado, qint64(cuerpo.size()));
        QVERIFY(r.cuerpo.isEmpty());
        if (parar) {
            QCOMPARE(trozos, 1);
            QCOMPARE(r.fallo, qx::FalloRed::red);
            QVERIFY(recibido.size() < cuerpo.size());
        } else {
            QVERIFY(r.sinError());
            QCOMPARE(recibido, cuerpo);
        }
    }
};

QTEST_MAIN(TestClienteRed)
#include "test_cliente_red.moc"
