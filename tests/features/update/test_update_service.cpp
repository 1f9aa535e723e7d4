// The update check and the installer download: version comparison, the newest row of
// app_version read within its time limit, the dialog or notice each outcome gives, and
// the download against a loopback HTTP server: only https addresses (http to the
// loopback interface through the test switch), a checked version in the file name, a
// private folder, progress with and without a length, and an installer that starts
// only after its signature is verified.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/platform/instalador.h"
#include "features/update/update_service.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

using namespace qx;

namespace {

using BackendPrueba = qxtest::BackendConPausas;

// A one-file HTTP server on 127.0.0.1. It may stop after half the body until told to
// go on.
class ServidorDescarga : public QObject {
public:
    QByteArray cuerpo;
    // When false, a 200 answer carries no Content-Length, so its end is marked only by the closed
    // connection and the client cannot know the total. Answers with another status still carry
    // one.
    bool conLongitud = true;
    int estado = 200;
    bool pausar = false;
    // Counts the requests answered. The download test expects 0 when an address or version is
    // refused, which shows that the refusal came before any request.
    int peticiones = 0;
    QByteArray primeraLinea;

    ServidorDescarga() {
        // Port 0 lets the system pick a free port, so tests never clash over a fixed one.
        // direccion() reads the chosen port back.
        servidor_.listen(QHostAddress::LocalHost, 0);
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the loop
            // drains the queue.
            while (QTcpSocket *s = servidor_.nextPendingConnection()) {
                // A request may arrive in several pieces, so each connection collects its own
                // bytes here. The buffer is freed when its socket is destroyed, because the
                // handlers hold only a plain pointer.
                auto *recibido = new QByteArray;
                connect(s, &QObject::destroyed, this, [recibido] { delete recibido; });
                connect(s, &QTcpSocket::readyRead, this, [this, s, recibido] {
                    recibido->append(s->readAll());
                    // Nothing is sent until the blank line that ends the headers has arrived. The
                    // property keeps bytes that come in after the answer from causing a second
                    // one.
                    if (!recibido->contains("\r\n\r\n") || s->property("respondido").toBool())
                        return;
                    s->setProperty("respondido", true);
                    primeraLinea = recibido->left(recibido->indexOf("\r\n"));
                    responder(s);
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString direccion(const QString &ruta = QStringLiteral("/Quexal_Setup.exe")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(servidor_.serverPort()).arg(ruta);
    }
    // The pointer becomes null if the paused socket is destroyed, so true means that half a body
    // was sent and its connection object still exists.
    bool enPausa() const { return !pendiente_.isNull(); }
    // Sends the rest of a paused body, cut at the same point as in responder(): 5 bytes would
    // split into 2 and 3, with none lost or repeated. Without a paused connection it does nothing,
    // so a second call is harmless.
    void continuar() {
        if (!pendiente_) return;
        pendiente_->write(cuerpo.mid(cuerpo.size() / 2));
        // disconnectFromHost() writes out what is still buffered before closing, so the second
        // half is not cut off.
        pendiente_->disconnectFromHost();
        pendiente_.clear();
    }

private:
    // Answers one request according to the public fields as they stand at that moment, so a test
    // must set them before the download begins.
    void responder(QTcpSocket *s) {
        ++peticiones;
        const QByteArray cuerpoEnviado = estado == 200 ? cuerpo : QByteArray("no encontrado");
        QByteArray cabecera = "HTTP/1.1 " + QByteArray::number(estado) +
                              (estado == 200 ? " OK" : " Not Found") +
                              "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (conLongitud || estado != 200)
            cabecera += "Content-Length: " + QByteArray::number(cuerpoEnviado.size()) + "\r\n";
        cabecera += "\r\n";
        // Only a 200 answer can pause. The headers announce the full size while half the body goes
        // out, which holds the client in mid-download until continuar() is called.
        if (pausar && estado == 200) {
            s->write(cabecera + cuerpoEnviado.left(cuerpoEnviado.size() / 2));
            pendiente_ = s;
            return;
        }
        s->write(cabecera + cuerpoEnviado);
        s->disconnectFromHost();
    }

    QTcpServer servidor_;
    QPointer<QTcpSocket> pendiente_;
};

// Checks nothing: it gives the answer the test has chosen and records what it was asked, so a test
// can compare the verified file with the one that was started.
class VerificadorFalso : public VerificadorFirma {
public:
    ResultadoFirma respuesta{true, {}};
    QStringList archivos;
    QStringList editores;
    ResultadoFirma verificar(const QString &archivo, const QString &editor) override {
        archivos << archivo;
        editores << editor;
        return respuesta;
    }
};

// Starts no process. It notes each request and returns `inicia`, where false plays an installer
// that the system could not start.
class LanzadorFalso : public LanzadorProcesos {
public:
    bool inicia = true;
    QStringList programas;
    QList<QStringList> argumentos;
    QByteArray contenido;  // of the program file when it was started
    QFileDevice::Permissions permisosCarpeta;
    bool iniciarSinEsperar(const QString &programa, const QStringList &args) override {
        programas << programa;
        argumentos << args;
        QFile f(programa);
        if (f.open(QIODevice::ReadOnly)) contenido = f.readAll();
        // Read at launch, together with the content, so the test judges the folder as it was when
        // the installer would have run and not as it is later.
        permisosCarpeta = QFileInfo(QFileInfo(programa).absolutePath()).permissions();
        return inicia;
    }
};

// Returns how long the notice stays up, in milliseconds, taken from the timer inside the first bar
// of the window that has one. It gives 0 when there is none, so a missing notice cannot pass for a
// timed one.
int duracionAviso(QWidget *ventana) {
    const auto barras = ventana->findChildren<QFrame *>(QLatin1String(snack::nombreBarra),
                                                        Qt::FindDirectChildrenOnly);
    for (QFrame *b : barras)
        if (auto *t = b->findChild<QTimer *>(QLatin1String(snack::nombreTemporizador)))
            return t->interval();
    return 0;
}

}  // namespace

// Each test drives the real UpdateService against a test backend, with the verifier, the launcher
// and the exit replaced by recorders. A typical test publishes rows, runs a check, presses buttons
// in the dialog found by name, and then reads what the recorders hold.
class TestUpdateService : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendPrueba> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    std::unique_ptr<QuexalApp> app_;
    std::unique_ptr<QWidget> ventana_;
    std::shared_ptr<VerificadorFalso> verificador_;
    std::shared_ptr<LanzadorFalso> lanzador_;
    std::unique_ptr<QTemporaryDir> base_;
    // Exit codes the service asked for, in order. The program does not really end, so an empty
    // list means that it would have gone on running.
    QList<int> salidas_;
    QString instalada_ = QStringLiteral("1.0.0");

    // Adds one row to app_version. `creada` decides which row counts as the newest, and a null
    // version or url stands for a column left empty.
    void publicar(const Json &version, const std::string &creada, const Json &url = nullptr,
                  const Json &notas = nullptr) {
        Json fila = Json::object();
        fila["version"] = version;
        fila["created_at"] = creada;
        fila["download_url_windows"] = url;
        fila["notas"] = notas;
        backend_->insertar("app_version", fila, false);
    }
    // Builds the service's surroundings from the fakes. They are shared pointers, so the test can
    // still read their records once the service is gone.
    EntornoActualizacion entorno(bool permitirHttpLocal = true) {
        EntornoActualizacion e;
        e.verificador = verificador_;
        e.lanzador = lanzador_;
        e.salir = [this](int c) { salidas_ << c; };
        // Reads the member at the time of the call, so a test may change instalada_ even after
        // building the environment.
        e.versionInstalada = [this] { return instalada_; };
        e.carpetaBase = base_->path();
        e.permitirHttpLocal = permitirHttpLocal;
        return e;
    }
    // The service lives only for this call, while the dialog it opened stays under the window.
    // Buttons pressed later, as in descargar(), must therefore work without the service object.
    void comprobar(bool forzar, EntornoActualizacion e) {
        UpdateService s(app_->contexto(), std::move(e));
        qxtest::esperar(s.comprobar(ventana_.get(), forzar));
    }
    // Null when no dialog is open, which is how the tests tell a silent check from an offer.
    // estado() and errorDialogo() use the result unchecked, so they need an open dialog.
    QDialog *dialogo() {
        return ventana_->findChild<QDialog *>(QLatin1String(UpdateService::kNombreDialogo));
    }
    QString estado() { return dialogo()->property("estado").toString(); }
    QString errorDialogo() {
        auto *l = dialogo()->findChild<QLabel *>("errorActualizacion");
        // The label exists even when there is no error, so its text counts only while it is shown.
        // isVisibleTo() asks this relative to the dialog, whatever the state of the window around
        // it.
        return l->isVisibleTo(dialogo()) ? l->text() : QString();
    }
    // Offers `version` with `url` and presses "Descargar e instalar"; waits until the
    // attempt has ended (an error shown or the program ended).
    void descargar(const Json &version, const Json &url, EntornoActualizacion e) {
        publicar(version, "2025-03-01T10:00:00Z", url);
        comprobar(false, std::move(e));
        QVERIFY(dialogo());
        QTest::mouseClick(dialogo()->findChild<QPushButton *>("botonDescargar"), Qt::LeftButton);
        // The download goes on in the event loop after the click, so this keeps processing events
        // until one of the two endings shows.
        QTRY_VERIFY(!errorDialogo().isEmpty() || !salidas_.isEmpty());
    }

private Q_SLOTS:
    // Runs before each test and each data row. The same test object serves them all, so lists and
    // texts must be reset here or one row would see the results of the one before.
    void init() {
        backend_ = std::make_unique<BackendPrueba>(qxtest::opcionesEnMemoria());
        prefs_ = std::make_unique<PreferenciasMemoria>();
        AjustesArranque a;
        // The publisher the verifier must be asked about; descarga() checks that exactly this text
        // arrives there.
        a.editorInstalador = QStringLiteral("Quexal Software S.L.");
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, a);
        ventana_ = std::make_unique<QWidget>();
        ventana_->resize(900, 600);
        // The window must be shown, since the tests check that the dialog is really visible and
        // send clicks to it.
        ventana_->show();
        verificador_ = std::make_shared<VerificadorFalso>();
        lanzador_ = std::make_shared<LanzadorFalso>();
        base_ = std::make_unique<QTemporaryDir>();
        salidas_.clear();
        instalada_ = QStringLiteral("1.0.0");
    }
    // The order matters: the window goes first with the dialog and notices it owns, then the app,
    // then the backend the app was built on. The temporary folder goes last and takes any
    // downloaded installer with it.
    void cleanup() {
        ventana_.reset();
        app_.reset();
        backend_.reset();
        base_.reset();
    }

    void esNuevaVersion_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("remota");
        QTest::addColumn<bool>("nueva");
        // Compared as text, "1.2.10" would come before "1.2.3"; as numbers the third part gives 10
        // > 3, so it is new.
        QTest::newRow("números, no textos") << "1.2.3"
                                            << "1.2.10" << true;
        QTest::newRow("menor en la segunda") << "1.10.0"
                                             << "1.9.9" << false;
        QTest::newRow("parte que falta es 0") << "1.2"
                                              << "1.2.0" << false;
        QTest::newRow("mayor en la primera") << "1.9.9"
                                             << "2" << true;
        QTest::newRow("iguales") << "3.1.4"
                                 << "3.1.4" << false;
        QTest::newRow("más antigua") << "2.0.0"
                                     << "1.99.99" << false;
        QTest::newRow("parte no numérica es 0") << "1.0.0"
                                                << "1.0.x" << false;
        // The "b" reads as 0, so 1.0.0 is compared with 1.1.0 and the remote one is newer.
        QTest::newRow("no numérica en la instalada") << "1.b.0"
                                                     << "1.1.0" << true;
        // Only three parts count: 1.2.3 against 1.2.3 is a tie, and the 9 does not break it.
        QTest::newRow("cuarta parte ignorada") << "1.2.3"
                                               << "1.2.3.9" << false;
        QTest::newRow("sin versión en la fila") << "0.0.1"
                                                << "0.0.0" << false;
        // An empty text compares as 0.0.0. A full check does not get this far with an empty
        // installed version: it reports an error, as a row of comprobar_data() shows.
        QTest::newRow("vacía") << ""
                               << "0.0.1" << true;
    }
    void esNuevaVersion() {
        QFETCH(QString, actual);
        QFETCH(QString, remota);
        QFETCH(bool, nueva);
        QCOMPARE(UpdateService::esNuevaVersion(actual, remota), nueva);
    }

    void direccionYVersionAdmitidas_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("esVersion");  // false: a download address
        QTest::addColumn<bool>("conPermisoLocal");
        QTest::addColumn<bool>("admitida");
        QTest::newRow("https") << "https://descargas.quexal.example/Quexal.exe" << false << false
                               << true;
        QTest::newRow("HTTPS en mayúsculas")
            << "HTTPS://descargas.quexal.example/Q.exe" << false << false << true;
        // The local switch opens http for the loopback address only; a remote host is refused even
        // with it on.
        QTest::newRow("http remoto")
            << "http://descargas.quexal.example/Q.exe" << false << true << false;
        QTest::newRow("http local sin permiso")
            << "http://127.0.0.1:8080/Q.exe" << false << false << false;
        QTest::newRow("http local con permiso")
            << "http://127.0.0.1:8080/Q.exe" << false << true << true;
        QTest::newRow("ftp") << "ftp://descargas.quexal.example/Q.exe" << false << true << false;
        QTest::newRow("archivo local") << "file:///tmp/Q.exe" << false << true << false;
        QTest::newRow("sin host") << "https:///Q.exe" << false << false << false;
        QTest::newRow("ruta suelta") << "Q.exe" << false << false << false;
        QTest::newRow("versión de tres partes") << "1.2.3" << true << false << true;
        QTest::newRow("versión de una parte") << "12" << true << false << true;
        // Stricter than the comparison, which would read the odd part as a number or 0. This text
        // ends up in a file name, so anything but digits between single dots is refused.
        QTest::newRow("versión con sufijo") << "1.2.3-beta" << true << false << false;
        QTest::newRow("versión con ruta") << "1.2/../../x" << true << false << false;
        QTest::newRow("versión con barra invertida") << "1.2\\x" << true << false << false;
        QTest::newRow("puntos seguidos") << "1..2" << true << false << false;
        QTest::newRow("versión vacía") << "" << true << false << false;
    }
    void direccionYVersionAdmitidas() {
        QFETCH(QString, texto);
        QFETCH(bool, esVersion);
        QFETCH(bool, conPermisoLocal);
        QFETCH(bool, admitida);
        if (esVersion)
            QCOMPARE(UpdateService::versionAdmisible(texto), admitida);
        else
            QCOMPARE(!UpdateService::problemaDireccion(texto, conPermisoLocal).has_value(),
                     admitida);
    }

    // What a check shows for each state of app_version.
    void comprobar_data() {
        QTest::addColumn<QString>(
            "filas");  // "version@created_at;…", "-" for a row without version
        QTest::addColumn<QString>("instalada");
        QTest::addColumn<bool>("forzar");
        QTest::addColumn<bool>("fallo");
        QTest::addColumn<bool>("dialogo");
        QTest::addColumn<QString>("aviso");
        const QString alDia = QStringLiteral("Quexal v1.2.3 — ya tienes la última versión");
        QTest::newRow("nueva, en silencio") << "1.2.10@2025-01-01"
                                            << "1.2.3" << false << false << true << "";
        QTest::newRow("nueva, forzada") << "1.2.10@2025-01-01"
                                        << "1.2.3" << true << false << true << "";
        // The date decides, not the highest number or the last row inserted: 1.2.3 from June wins
        // over 9.0.0 from January, and it equals the installed version, so nothing is offered.
        QTest::newRow("la más reciente manda")
            << "9.0.0@2025-01-01;1.2.3@2025-06-01;1.0.0@2025-03-01"
            << "1.2.3" << true << false << false << alDia;
        QTest::newRow("al día, forzada") << "1.2.3@2025-01-01"
                                         << "1.2.3" << true << false << false << alDia;
        QTest::newRow("al día, en silencio") << "1.2.3@2025-01-01"
                                             << "1.2.3" << false << false << false << "";
        // No published row is not an error: a forced check answers that the program is up to date,
        // and a silent one says nothing.
        QTest::newRow("tabla vacía, forzada") << ""
                                              << "1.2.3" << true << false << false << alDia;
        QTest::newRow("tabla vacía, en silencio") << ""
                                                  << "1.2.3" << false << false << false << "";
        QTest::newRow("fila sin versión") << "-@2025-01-01"
                                          << "1.2.3" << true << false << false << alDia;
        QTest::newRow("fallo, forzada")
            << "2.0.0@2025-01-01"
            << "1.2.3" << true << true << false << "Error: Fallo de red simulado";
        QTest::newRow("fallo, en silencio") << "2.0.0@2025-01-01"
                                            << "1.2.3" << false << true << false << "";
        // Without an installed version there is nothing to compare with, so the check reports an
        // error and does not offer 2.0.0.
        QTest::newRow("sin versión instalada, forzada")
            << "2.0.0@2025-01-01"
            << "" << true << false << false << "Error: No se pudo leer la versión instalada";
    }
    void comprobar() {
        QFETCH(QString, filas);
        QFETCH(QString, instalada);
        QFETCH(bool, forzar);
        QFETCH(bool, fallo);
        QFETCH(bool, dialogo);
        QFETCH(QString, aviso);
        // "9.0.0@2025-01-01;1.2.3@2025-06-01" gives two rows, each cut at "@" into version and
        // day. Skipping empty parts makes "" an empty table.
        for (const QString &f : filas.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList p = f.split(QLatin1Char('@'));
            publicar(p[0] == QLatin1String("-") ? Json(nullptr) : Json(p[0].toStdString()),
                     p[1].toStdString() + "T10:00:00Z");
        }
        // Set after the rows are inserted, so that the single failure is left for the read made by
        // the check.
        if (fallo) backend_->fallos().fallarSiguientes("app_version", 1);
        instalada_ = instalada;
        comprobar(forzar, entorno());
        // The fetched bool `dialogo` hides the method of the same name, hence `this->` here and
        // below.
        QCOMPARE(this->dialogo() != nullptr, dialogo);
        QCOMPARE(qxtest::textoAviso(ventana_.get()), aviso);
        // Errors must stay on screen for 8 seconds, long enough to be read.
        if (aviso.startsWith(QLatin1String("Error: ")))
            QCOMPARE(duracionAviso(ventana_.get()), 8000);
        if (dialogo) {
            QVERIFY(this->dialogo()->isVisible());
            QCOMPARE(estado(), QStringLiteral("esperando"));
            QCOMPARE(this->dialogo()
                         ->findChild<QWidget *>("chipActual")
                         ->findChild<QLabel *>("version")
                         ->text(),
                     QStringLiteral("v") + instalada);
            QCOMPARE(this->dialogo()
                         ->findChild<QWidget *>("chipNueva")
                         ->findChild<QLabel *>("version")
                         ->text(),
                     QStringLiteral("v1.2.10"));
        }
    }

    void consultaSinRespuestaEn6s() {
        FakeClock reloj;  // the limit passes at once; the slow query really waits
        // Declared after `reloj`, so it is destroyed first and never outlives the clock it points
        // to.
        Clock::Instalado instalado(&reloj);
        publicar("2.0.0", "2025-01-01T10:00:00Z");
        backend_->pausaSelectMs["app_version"] = 30;
        comprobar(true, entorno());
        QCOMPARE(qxtest::textoAviso(ventana_.get()),
                 QStringLiteral("Error: Tiempo de espera agotado"));
        QVERIFY(!dialogo());
        // The message alone could come from another limit; this shows that the service waited for
        // exactly kLimiteConsulta.
        QVERIFY(std::find(reloj.esperas().begin(), reloj.esperas().end(),
                          UpdateService::kLimiteConsulta) != reloj.esperas().end());
        QTRY_COMPARE(backend_->enPausa(), 0);  // the late answer opens nothing
        // Gives the event loop time to run whatever the late answer might still set off before
        // looking for a dialog again.
        QTest::qWait(10);
        QVERIFY(!dialogo());
    }

    // A read still on its way when its test ends must not reach the destroyed backend
    // when its pause ends during a later test.
    void consultaTardiaTrasDestruirElBackend() {
        backend_->pausaSelectMs["app_version"] = 20;
        bool fallo = false;
        // The backend and the flag come in as parameters because a coroutine keeps its parameters
        // in its own frame, while the captures of a lambda stay in the lambda object.
        auto lectura = [](Backend &b, bool &f) -> QCoro::Task<void> {
            try {
                co_await b.select(Query("app_version"));
            } catch (const BackendError &) {
                f = true;
            }
        };
        // A QCoro task starts running at once, so the read is already paused inside the backend
        // when the next lines destroy it.
        auto tarea = lectura(*backend_, fallo);
        app_.reset();
        backend_.reset();
        // The read must end with a BackendError. If it never resumed, the flag would stay false
        // and the wait would run out.
        QTRY_VERIFY(fallo);
    }

    void pantallaCerradaDuranteLaConsulta() {
        publicar("2.0.0", "2025-01-01T10:00:00Z");
        backend_->pausaSelectMs["app_version"] = 30;
        UpdateService s(app_->contexto(), entorno());
        auto tarea = s.comprobar(ventana_.get(), true);
        // Destroys the window while the check is suspended in its query, so the check must notice
        // on resuming that its parent is gone.
        ventana_.reset();
        qxtest::esperar(std::move(tarea));
        // With the window gone, a dialog opened by mistake could not be its child. It would be a
        // top-level widget, so the search covers all of those.
        const auto dialogos = QApplication::topLevelWidgets();
        for (QWidget *w : dialogos)
            QVERIFY(w->objectName() != QLatin1String(UpdateService::kNombreDialogo));
    }

    void soloSeCierraConSusBotones() {
        publicar("2.0.0", "2025-01-01T10:00:00Z", "https://descargas.quexal.example/Q.exe",
                 "Mejoras en el TPV");
        comprobar(false, entorno());
        // A QPointer becomes null when the dialog is deleted, so the end of the test can tell a
        // deleted dialog from a hidden one.
        QPointer<QDialog> d = dialogo();
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel *>("notasActualizacion")->text(),
                 QStringLiteral("Mejoras en el TPV"));
        QTest::keyClick(d, Qt::Key_Escape);
        // A click on the window behind the dialog must not dismiss it either.
        QTest::mouseClick(ventana_.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(d && d->isVisible());
        QTest::mouseClick(d->findChild<QPushButton *>("botonAhoraNo"), Qt::LeftButton);
        QTRY_VERIFY(!d);
    }

    // Every way a download ends: the installer starts only after a verified download
    // from an admitted address with an admitted version.
    void descarga_data() {
        QTest::addColumn<QString>("direccion");  // "servidor": the loopback server
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("permisoLocal");
        QTest::addColumn<int>("estadoHttp");
        QTest::addColumn<bool>("firmaValida");
        QTest::addColumn<bool>("iniciaInstalador");
        QTest::addColumn<QString>("error");  // "" when it installs
        const QString noVerificada =
            QStringLiteral("Error: No se pudo verificar la firma del instalador");
        QTest::newRow("verificada") << "servidor"
                                    << "1.3.0" << true << 200 << true << true << "";
        QTest::newRow("firma no verificada")
            << "servidor"
            << "1.3.0" << true << 200 << false << true << noVerificada;
        // A row without an address still opens the dialog; the message comes only when the button
        // is pressed.
        QTest::newRow("sin dirección")
            << ""
            << "1.3.0" << true << 200 << true << true << "URL de descarga no disponible";
        QTest::newRow("http remoto") << "http://descargas.quexal.example/Q.exe"
                                     << "1.3.0" << true << 200 << true << true
                                     << "Error: solo se admiten direcciones de descarga https";
        QTest::newRow("http local sin permiso")
            << "servidor"
            << "1.3.0" << false << 200 << true << true
            << "Error: solo se admiten direcciones de descarga https";
        // The first part, 2, is greater than 1, so this version is offered as new. It is the
        // stricter check at download time that refuses it.
        QTest::newRow("versión con ruta") << "servidor"
                                          << "2.0/../../x" << true << 200 << true << true
                                          << "Error: el número de versión publicado no es válido";
        // Only the start of the message is fixed here, because the comparison below uses
        // startsWith().
        QTest::newRow("el servidor no lo tiene")
            << "servidor"
            << "1.3.0" << true << 404 << true << true << "Error: ";
        QTest::newRow("el instalador no arranca")
            << "servidor"
            << "1.3.0" << true << 200 << true << false << "Error: no se pudo iniciar el instalador";
    }
    void descarga() {
        QFETCH(QString, direccion);
        QFETCH(QString, version);
        QFETCH(bool, permisoLocal);
        QFETCH(int, estadoHttp);
        QFETCH(bool, firmaValida);
        QFETCH(bool, iniciaInstalador);
        QFETCH(QString, error);
        FakeClock reloj;
        Clock::Instalado instalado(&reloj);
        ServidorDescarga servidor;
        // 200006 bytes with a distinct ending, so a body cut short or put together wrongly does
        // not match in the final comparison.
        servidor.cuerpo = QByteArray(200000, 'Q') + "MZ-fin";
        servidor.estado = estadoHttp;
        verificador_->respuesta =
            firmaValida
                ? ResultadoFirma{true, {}}
                : ResultadoFirma{false,
                                 QStringLiteral("No se pudo verificar la firma del instalador")};
        lanzador_->inicia = iniciaInstalador;
        const Json url = direccion == QLatin1String("servidor")
                             ? Json(servidor.direccion().toStdString())
                         : direccion.isEmpty() ? Json(nullptr)
                                               : Json(direccion.toStdString());
        // The fake verifier and launcher are set up by now, since this call runs the whole attempt
        // to its end.
        descargar(version.toStdString(), url, entorno(permisoLocal));

        // Refused addresses and versions are refused before anything is asked.
        const bool rechazoPrevio = error == QStringLiteral("URL de descarga no disponible") ||
                                   error.contains(QStringLiteral("https")) ||
                                   error.contains(QStringLiteral("versión"));
        // In the local http row without permission the server is up and could answer, so a count
        // of 0 proves that the address itself was refused.
        QCOMPARE(servidor.peticiones, rechazoPrevio ? 0 : 1);
        if (error.isEmpty()) {
            QCOMPARE(salidas_, QList<int>{0});
            QCOMPARE(estado(), QStringLiteral("listo"));
            // The last wait asked of the clock must be this pause. With the fake clock it is
            // recorded without being spent.
            QVERIFY(reloj.esperas().back() == UpdateService::kPausaInstalador);
            QCOMPARE(lanzador_->programas.size(), 1);
            const QFileInfo instalador(lanzador_->programas.first());
            QCOMPARE(instalador.fileName(), QStringLiteral("Quexal_Setup_1.3.0.exe"));
            // A fresh folder of its own inside the base folder, closed to everybody else.
            QVERIFY(instalador.absolutePath() != QDir(base_->path()).absolutePath());
            // The installer sits exactly one level down: base folder, then its own folder, then
            // the file.
            QCOMPARE(QFileInfo(instalador.absolutePath()).absolutePath(),
                     QDir(base_->path()).absolutePath());
            // The mask keeps only the group and other bits, all of which must be off; the owner's
            // permissions are left free.
            QCOMPARE(lanzador_->permisosCarpeta &
                         (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                     QFileDevice::Permissions());
            QCOMPARE(lanzador_->argumentos.first(), QStringList{QStringLiteral("/SILENT")});
            QCOMPARE(lanzador_->contenido, servidor.cuerpo);
            // One verification, of the very path that was launched. A check made on some other
            // copy would fail here.
            QCOMPARE(verificador_->archivos, QStringList{instalador.absoluteFilePath()});
            QCOMPARE(verificador_->editores, QStringList{QStringLiteral("Quexal Software S.L.")});
            return;
        }
        QVERIFY2(errorDialogo().startsWith(error), qPrintable(errorDialogo()));
        // After an error the dialog returns to its first state with the download button showing,
        // so the user can try again.
        QCOMPARE(estado(), QStringLiteral("esperando"));
        QVERIFY(salidas_.isEmpty());
        QVERIFY(dialogo()->findChild<QPushButton *>("botonDescargar")->isVisibleTo(dialogo()));
        // Here the download and signature were fine and the launcher was really called, so the
        // checks below, which expect no launch and an empty folder, do not apply.
        if (!iniciaInstalador) {
            QCOMPARE(lanzador_->programas.size(), 1);
            return;
        }
        QVERIFY(lanzador_->programas.isEmpty());
        // A failed download leaves nothing behind.
        QCOMPARE(QDir(base_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The program's own verifier cannot check signatures here: nothing is ever started.
    void verificadorDelSistema_data() {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("error");
        QTest::newRow("con editor") << "Quexal Software S.L."
                                    << "Error: No se pudo verificar la firma del instalador";
        QTest::newRow("sin editor") << ""
                                    << "Error: No hay ningún editor del instalador configurado";
    }
    void verificadorDelSistema() {
        QFETCH(QString, editor);
        QFETCH(QString, error);
        AjustesArranque a;
        a.editorInstalador = editor;
        // Replaces the app made in init(), because the publisher is part of the settings given
        // when it is built.
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, a);
        ServidorDescarga servidor;
        servidor.cuerpo = "MZ";
        EntornoActualizacion e = entorno();
        e.verificador = verificadorFirmaSistema();
        descargar("1.3.0", servidor.direccion().toStdString(), e);
        QCOMPARE(errorDialogo(), error);
        QVERIFY(lanzador_->programas.isEmpty());
        QVERIFY(salidas_.isEmpty());
    }

    void progreso_data() {
        QTest::addColumn<bool>("conLongitud");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<QString>("porcentaje");
        // The server stops after 50000 of 100000 bytes, which gives 50% and, on a bar that runs to
        // 1000, a value of 500.
        QTest::newRow("con longitud") << true << 1000 << "50%";
        QTest::newRow("sin longitud") << false << 0 << "0%";  // indeterminate bar
    }
    void progreso() {
        QFETCH(bool, conLongitud);
        QFETCH(int, maximo);
        QFETCH(QString, porcentaje);
        FakeClock reloj;
        Clock::Instalado instalado(&reloj);
        ServidorDescarga servidor;
        servidor.cuerpo = QByteArray(100000, 'x');
        servidor.conLongitud = conLongitud;
        servidor.pausar = true;
        publicar("1.3.0", "2025-03-01T10:00:00Z", servidor.direccion().toStdString());
        comprobar(false, entorno());
        QTest::mouseClick(dialogo()->findChild<QPushButton *>("botonDescargar"), Qt::LeftButton);
        QTRY_VERIFY(servidor.enPausa());
        auto *barra = dialogo()->findChild<QProgressBar *>("progresoActualizacion");
        auto *texto = dialogo()->findChild<QLabel *>("porcentajeActualizacion");
        // The server has sent its half, but the client reads it through the event loop, so the
        // text may need a moment to catch up.
        QTRY_COMPARE(texto->text(), porcentaje);
        QCOMPARE(estado(), QStringLiteral("descargando"));
        QVERIFY(barra->isVisibleTo(dialogo()));
        // A maximum of 0 is how Qt shows a busy bar, used when the total is unknown.
        QCOMPARE(barra->maximum(), maximo);
        if (maximo > 0) QCOMPARE(barra->value(), 500);
        // No button may show during a download, so the user can neither start a second one nor
        // dismiss the dialog halfway.
        for (const char *boton : {"botonDescargar", "botonAhoraNo", "botonCerrar"})
            QVERIFY(!dialogo()->findChild<QPushButton *>(boton)->isVisibleTo(dialogo()));
        QTest::keyClick(dialogo(), Qt::Key_Escape);
        QVERIFY(dialogo()->isVisible());
        servidor.continuar();
        QTRY_COMPARE(salidas_, QList<int>{0});
        // Both halves must arrive joined in order. In the row without length, the closed
        // connection must count as a proper end and not as an error.
        QCOMPARE(lanzador_->contenido, servidor.cuerpo);
        QVERIFY(dialogo()->findChild<QPushButton *>("botonCerrar")->isVisibleTo(dialogo()));
    }
};

// Creates the application object and runs the tests. The .moc file must be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestUpdateService)
#include "test_update_service.moc"
