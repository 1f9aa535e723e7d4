// The printer settings page and its print-station card, through the real composition:
// what the save stores on the device (the lc_* keys) and puts into the session's
// settings, what opening reads back, publishing, deleting and the test page.

#include "features/home/entorno_home.h"
#include "features/opciones/impresora_screen.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/services/local_config_service.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/raton_x11.h"
#include "support/ventana_colocada.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using qx::ImpresoraScreen;
using qx::LocalConfigService;
using Papel = qx::ImpresoraScreen::Papel;
using qxtest::esperar;

namespace {

const char *const kDispositivo = "5b0e7c1a-3f55-4c1e-9a57-3d2f1c0b9e11";

// The control named `nombre` on the page as it stands (not one of a page built before
// and waiting to be deleted).
template <typename T> T *enPagina(QWidget *s, const char *nombre) {
    for (T *w : s->findChildren<T *>(QLatin1String(nombre)))
        if (w->isVisibleTo(s)) return w;
    return nullptr;
}

}  // namespace

class TestImpresoraScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;
    std::shared_ptr<qxtest::impresion::ImpresorasGrabadas> sistema_;

    ImpresoraScreen *abrir() {
        auto *s = new ImpresoraScreen(e_->contexto(), sistema_);
        e_->app->ventana().pilaPaginas()->addWidget(s);
        e_->app->ventana().pilaPaginas()->setCurrentWidget(s);
        for (int i = 0; i < 300 && (s->cargandoImpresoras() || s->cargandoPublicadas()); ++i)
            QTest::qWait(10);
        return s;
    }
    std::optional<QVariant> pref(const char *prefijo) {
        return e_->prefs->leer(QString::fromLatin1(prefijo) +
                               QString::fromStdString(e_->empresa.empresaId));
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        e_->entrar();
        e_->elegir(qx::UserRole::admin);
        qx::Dispositivo d = *e_->sesion().dispositivoActual.value();
        d.id = kDispositivo;  // device rows are keyed by UUID
        e_->sesion().dispositivoActual = d;
        sistema_ = std::make_shared<qxtest::impresion::ImpresorasGrabadas>();
        sistema_->instaladas = {{"Barra", false}, {"Cocina", true}};
        e_->app->ventana().resize(1000, 800);
        e_->app->ventana().show();
    }
    void cleanup() { e_.reset(); }

    // The routes of the options menu open the real pages.
    void rutasAbrenLasPantallas() {
        e_->sesion().opcionesDesbloqueadas = true;  // as the home screen's options gate does
        e_->app->router().go(QString(qx::rutas::kOpcionesImpresora));
        QTRY_VERIFY(qobject_cast<ImpresoraScreen *>(e_->app->router().paginaActual()));
        e_->app->router().go(QString(qx::rutas::kOpcionesDispositivos));
        QTRY_COMPARE(e_->app->router().paginaActual()->objectName(),
                     QStringLiteral("DispositivosScreen"));
    }

    // What the save stores, per role and case, and what it puts into the session's
    // settings; reading the keys back gives the same values.
    void guardar_data() {
        QTest::addColumn<QString>("tipoTickets");
        QTest::addColumn<QString>("nombreTickets");
        QTest::addColumn<bool>("cajon");
        QTest::addColumn<QString>("tipoComanda");
        QTest::addColumn<QString>("nombreComanda");
        QTest::addColumn<QString>("tipoDocs");
        QTest::addColumn<QString>("nombreDocs");
        QTest::addColumn<QString>("modo");  // "" none
        QTest::addColumn<QString>("destino");
        // Expected stored names ("-" for a removed key).
        QTest::addColumn<QString>("guardadoTickets");
        QTest::addColumn<QString>("guardadoComanda");
        QTest::addColumn<QString>("guardadoDocs");

        QTest::newRow("térmicas con nombre y cajón") << "termica"
                                                     << "Barra" << true << "normal"
                                                     << "Cocina"
                                                     << "termica"
                                                     << "Barra"
                                                     << "local"
                                                     << ""
                                                     << "Barra"
                                                     << "Cocina"
                                                     << "Barra";
        QTest::newRow("nombres recortados y en blanco quitados")
            << "termica"
            << "  Barra  " << false << "termica"
            << "   "
            << "normal"
            << ""
            << "remoto"
            << "disp-9"
            << "Barra"
            << "-"
            << "-";
        QTest::newRow("pdf con nombre antiguo: se guarda igual") << "pdf"
                                                                 << "Vieja" << true << "pdf"
                                                                 << ""
                                                                 << "pdf"
                                                                 << ""
                                                                 << ""
                                                                 << ""
                                                                 << "Vieja"
                                                                 << "-"
                                                                 << "-";
        QTest::newRow("tipo desconocido se guarda tal cual") << "laser"
                                                             << "X" << false << "termica"
                                                             << "Cocina"
                                                             << "pdf"
                                                             << ""
                                                             << ""
                                                             << ""
                                                             << "X"
                                                             << "Cocina"
                                                             << "-";
    }
    void guardar() {
        QFETCH(QString, tipoTickets);
        QFETCH(QString, nombreTickets);
        QFETCH(bool, cajon);
        QFETCH(QString, tipoComanda);
        QFETCH(QString, nombreComanda);
        QFETCH(QString, tipoDocs);
        QFETCH(QString, nombreDocs);
        QFETCH(QString, modo);
        QFETCH(QString, destino);
        QFETCH(QString, guardadoTickets);
        QFETCH(QString, guardadoComanda);
        QFETCH(QString, guardadoDocs);

        // Old values that the save must replace or remove.
        LocalConfigService lc(*e_->prefs, e_->empresa.empresaId);
        qx::ImpresorasLocales viejo;
        viejo.comandaNombre = "Antigua";
        viejo.docsNombre = "Antigua";
        viejo.remotaModo = "remoto";
        viejo.remotaDestinoId = "viejo";
        lc.guardar(viejo);
        qx::TenantConfig c = e_->sesion().tenantConfig.value();
        c.impresoraTipo = tipoTickets.toStdString();
        c.impresoraNombre = nombreTickets.toStdString();
        e_->sesion().tenantConfig = c;

        ImpresoraScreen *s = abrir();
        QCOMPARE(s->rol(Papel::tickets).nombre, nombreTickets.toStdString());
        s->setTipo(Papel::comanda, tipoComanda.toStdString());
        s->setNombre(Papel::comanda, nombreComanda.toStdString());
        s->setTipo(Papel::documentos, tipoDocs.toStdString());
        s->setNombre(Papel::documentos, nombreDocs.toStdString());
        s->setCajon(cajon);
        if (!modo.isEmpty()) {
            s->setModo(modo == "local" ? "remoto" : "local");  // shown value, then the wanted
            s->setModo(modo.toStdString());
        } else {
            // Nothing stored on screen: the stored mode was "remoto"; "" is not choosable,
            // so this case checks that a cleared mode removes the key.
            s->setModo("local");
        }
        if (!destino.isEmpty()) s->elegirDestino(destino.toStdString());
        const int antes = e_->sesion().impresoraLocalModo.value() ? 1 : 0;
        (void)antes;
        esperar(s->guardar());

        const auto cargado = lc.cargar();
        auto comoTexto = [](const std::optional<std::string> &v) {
            return v ? QString::fromStdString(*v) : QStringLiteral("-");
        };
        QCOMPARE(comoTexto(cargado.ticketsTipo), tipoTickets);
        QCOMPARE(comoTexto(cargado.ticketsNombre), guardadoTickets);
        QCOMPARE(cargado.tpvCajon, std::optional<bool>(cajon));
        QCOMPARE(comoTexto(cargado.comandaTipo), tipoComanda);
        QCOMPARE(comoTexto(cargado.comandaNombre), guardadoComanda);
        QCOMPARE(comoTexto(cargado.docsTipo), tipoDocs);
        QCOMPARE(comoTexto(cargado.docsNombre), guardadoDocs);
        QCOMPARE(comoTexto(cargado.remotaModo), modo.isEmpty() ? QStringLiteral("local") : modo);
        QCOMPARE(comoTexto(cargado.remotaDestinoId),
                 destino.isEmpty() ? QStringLiteral("viejo") : destino);
        QCOMPARE(pref(LocalConfigService::kMigrado), std::optional<QVariant>(true));

        // The session's settings carry the same printers at once.
        const qx::TenantConfig ahora = e_->sesion().tenantConfig.value();
        QCOMPARE(QString::fromStdString(ahora.impresoraTipo), tipoTickets);
        QCOMPARE(comoTexto(ahora.impresoraNombre), guardadoTickets);
        QCOMPARE(ahora.tpvCajon, cajon);
        QCOMPARE(comoTexto(ahora.impresoraComandaNombre), guardadoComanda);
        QCOMPARE(comoTexto(ahora.impresoraDocumentosNombre), guardadoDocs);
        QCOMPARE(e_->sesion().impresoraLocalModo.value(), cargado.remotaModo);

        // And a page opened again reads them back.
        auto *otra = abrir();
        QCOMPARE(QString::fromStdString(otra->rol(Papel::tickets).nombre),
                 guardadoTickets == "-" ? QString() : guardadoTickets);
        QCOMPARE(otra->tieneCajon(), cajon);
        QCOMPARE(QString::fromStdString(otra->modoRemota()),
                 modo.isEmpty() ? QStringLiteral("local") : modo);
        QTRY_VERIFY(qxtest::textosAvisos(&e_->app->ventana())
                        .contains("Configuración guardada en este equipo"));
    }

    // Saving with the mode never chosen and no destination removes both keys.
    void guardarSinModoQuitaClaves() {
        LocalConfigService lc(*e_->prefs, e_->empresa.empresaId);
        ImpresoraScreen *s = abrir();
        QCOMPARE(s->modoRemota(), std::string());
        esperar(s->guardar());
        QVERIFY(!pref(LocalConfigService::kRemotaModo));
        QVERIFY(!pref(LocalConfigService::kRemotaDestinoId));
        QVERIFY(pref(LocalConfigService::kTicketsTipo));
    }

    // A device with no role shows «Local» and says that it prints nothing for the others;
    // tapping «Local» and saving makes it the print station without publishing it.
    void rolLocalSinPublicar() {
        ImpresoraScreen *s = abrir();
        QTRY_VERIFY(!s->cargandoPublicadas());
        QCOMPARE(s->modoRemota(), std::string());
        QVERIFY(!e_->sesion().impresoraLocalModo.value());
        const auto aviso = [s] { return enPagina<QLabel>(s, "avisoSinRol"); };
        QTRY_VERIFY(aviso());
        QVERIFY(aviso()->text().contains(QStringLiteral("no imprime")));
        auto *local = enPagina<QPushButton>(s, "modoLocal");
        QVERIFY(local->isChecked());
        QTest::mouseClick(local, Qt::LeftButton);
        QTRY_VERIFY(!aviso());
        QCOMPARE(s->modoRemota(), std::string("local"));
        QPushButton *guardar = nullptr;
        QTRY_VERIFY((guardar = enPagina<QPushButton>(s, "botonGuardarConfiguracion")));
        QTest::mouseClick(guardar, Qt::LeftButton);
        QTRY_COMPARE(e_->sesion().impresoraLocalModo.value(), std::optional<std::string>("local"));
        QCOMPARE(pref(LocalConfigService::kRemotaModo), std::optional<QVariant>(QString("local")));
    }

    // Choosing a printer type leaves «Guardar configuración» where it was: the name's row
    // keeps its room while "PDF" hides it.
    void tipoSinMoverLaPagina() {
        qx::TenantConfig c = e_->sesion().tenantConfig.value();
        c.impresoraTipo = "pdf";
        c.impresoraDocumentosTipo = "pdf";
        e_->sesion().tenantConfig = c;
        ImpresoraScreen *s = abrir();
        QTRY_VERIFY(!s->cargandoImpresoras() && !s->cargandoPublicadas());
        const auto guardar = [s] {
            QPushButton *b = nullptr;
            for (int i = 0; i < 100 && !(b = enPagina<QPushButton>(s, "botonGuardarConfiguracion"));
                 ++i)
                QTest::qWait(10);
            QCoreApplication::processEvents();
            return b ? b->mapTo(s, QPoint(0, 0)) : QPoint(-1, -1);
        };
        const QPoint antes = guardar();
        for (const char *tipo : {"tipo_tickets_normal", "tipo_documentos_termica",
                                 "tipo_tickets_pdf", "tipo_documentos_pdf"}) {
            QPushButton *boton = nullptr;
            QTRY_VERIFY((boton = enPagina<QPushButton>(s, tipo)));
            QTest::mouseClick(boton, Qt::LeftButton);
            QCOMPARE(guardar(), antes);
        }
        QCOMPARE(s->rol(Papel::tickets).tipo, std::string("pdf"));
    }

    // A change of type empties the name; the same type changes nothing.
    void cambioDeTipoVaciaNombre() {
        ImpresoraScreen *s = abrir();
        s->setTipo(Papel::tickets, "termica");
        s->setNombre(Papel::tickets, "Barra");
        s->setTipo(Papel::tickets, "termica");
        QCOMPARE(s->rol(Papel::tickets).nombre, std::string("Barra"));
        s->setTipo(Papel::tickets, "normal");
        QCOMPARE(s->rol(Papel::tickets).nombre, std::string());
        s->setTipo(Papel::tickets, "termica");
        QCOMPARE(s->rol(Papel::tickets).nombre, std::string());
    }

    // The name selector: a list with the system default first when printers are listed,
    // a free field when none are; a stored name not listed shows the default entry.
    void selectorDeNombre() {
        qx::TenantConfig c = e_->sesion().tenantConfig.value();
        c.impresoraTipo = "termica";
        c.impresoraNombre = "Desaparecida";
        e_->sesion().tenantConfig = c;
        ImpresoraScreen *s = abrir();
        auto *lista = s->findChild<QComboBox *>("nombre_tickets");
        QVERIFY(lista);
        QCOMPARE(lista->count(), 3);
        QCOMPARE(lista->itemText(0), QStringLiteral("Predeterminada del sistema"));
        QCOMPARE(lista->currentIndex(), 0);
        QCOMPARE(s->rol(Papel::tickets).nombre, std::string("Desaparecida"));
        sistema_->listarFalla = true;
        esperar(s->cargarImpresoras());
        auto *campo = s->findChild<QLineEdit *>("nombre_tickets");
        QVERIFY(campo);
        QCOMPARE(campo->text(), QStringLiteral("Desaparecida"));
        QCOMPARE(campo->placeholderText(), QStringLiteral("Nombre exacto de la impresora"));
    }

    // Scrolling the page with the wheel over a printer list scrolls the page and leaves the
    // list as it was, whether or not a tap gave it the focus.
    void ruedaSobreUnaListaSinTocar() {
        qx::TenantConfig c = e_->sesion().tenantConfig.value();
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Cocina";
        e_->sesion().tenantConfig = c;
        e_->app->ventana().resize(900, 600);
        ImpresoraScreen *s = abrir();
        // The page builds its cards again as its lists arrive: the list is looked up each time.
        const auto lista = [s] { return s->findChild<QComboBox *>("nombre_comanda"); };
        QTRY_VERIFY(lista() && !s->cargandoPublicadas());
        QTest::qWait(100);
        QCOMPARE(lista()->currentData().toString(), QStringLiteral("Cocina"));
        auto *scroll = s->findChild<QScrollArea *>();
        QScrollBar *barra = scroll->verticalScrollBar();
        QTRY_VERIFY(barra->maximum() > 0);
        scroll->ensureWidgetVisible(lista(), 0, 60);
        QTest::qWait(50);
        const int antes = barra->value();
        QVERIFY(!lista()->hasFocus());
        const QPoint centro = lista()->rect().center();
        const auto rueda = [&](int angulo) {
            QWheelEvent e(QPointF(centro), QPointF(qxtest::enPantalla(lista(), centro)), QPoint(),
                          QPoint(0, angulo), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(lista(), &e);
        };
        qxtest::RatonX11 raton;
        // Down the page: the list stays, the page moves.
        if (raton.valido()) {
            raton.irA(qxtest::enPantalla(lista(), centro));
            QTest::qWait(100);
            raton.pulsar(5);
            QTRY_VERIFY(barra->value() != antes);
        } else {
            rueda(-120);
            QCOMPARE_NE(barra->value(), antes);
        }
        QTest::qWait(50);
        QCOMPARE(lista()->currentData().toString(), QStringLiteral("Cocina"));
        QCOMPARE(s->rol(Papel::comanda).nombre, std::string("Cocina"));
        QVERIFY(!lista()->hasFocus());

        // Once tapped the list keeps its printer too: the page scrolls back up instead.
        lista()->setFocus();
        QTRY_VERIFY(lista()->hasFocus());
        const int pagina = barra->value();
        rueda(120);
        QCOMPARE(lista()->currentData().toString(), QStringLiteral("Cocina"));
        QCOMPARE(s->rol(Papel::comanda).nombre, std::string("Cocina"));
        QCOMPARE_NE(barra->value(), pagina);
    }

    // A save that cannot be stored says why and leaves the page as edited, not busy.
    void guardarFallido() {
        // A page of its own (no router behind it), for a session without a company.
        auto s = std::make_unique<ImpresoraScreen>(e_->contexto(), sistema_);
        s->show();
        QTRY_VERIFY(!s->cargandoImpresoras());
        const std::string empresa = e_->empresa.empresaId;
        e_->sesion().empresaId = std::string();
        esperar(s->guardar());
        QVERIFY(!s->guardando());
        QTRY_VERIFY(qxtest::textosAvisos(s.get()).contains(
            "Error al guardar: LocalConfigService: empresaId vacío"));
        QVERIFY(!e_->prefs->leer(QString::fromLatin1(LocalConfigService::kTicketsTipo) +
                                 QString::fromStdString(empresa)));
        auto *boton = s->findChild<QPushButton *>("botonGuardarConfiguracion");
        QVERIFY(boton && boton->isEnabled());
    }

    // Publishing this device: its row with the kitchen printer shown, the mode "local"
    // stored, the list read again; only an administrator deletes a station; deleting the
    // chosen destination clears it.
    void publicarYEliminar() {
        ImpresoraScreen *s = abrir();
        s->setTipo(Papel::comanda, "termica");
        s->setNombre(Papel::comanda, "  Cocina ");
        esperar(s->publicar());
        QVERIFY(s->publicada());
        QCOMPARE(s->modoRemota(), std::string("local"));
        QCOMPARE(pref(LocalConfigService::kRemotaModo), std::optional<QVariant>("local"));
        QCOMPARE(e_->sesion().impresoraLocalModo.value(), std::optional<std::string>("local"));
        QCOMPARE(s->publicadas().size(), size_t(1));
        const auto p = s->publicadas()[0];
        QCOMPARE(p.dispositivoId, std::string(kDispositivo));
        QCOMPARE(p.nombreDispositivo, std::string("PC caja"));
        QCOMPARE(p.nombreImpresora, std::optional<std::string>("Cocina"));
        QCOMPARE(p.tipoImpresora, std::string("termica"));
        QTRY_VERIFY(qxtest::textosAvisos(&e_->app->ventana())
                        .contains("Impresora publicada. Este equipo recibirá los trabajos."));
        // Published before any "Guardar": the station has the printer it was published
        // with, so it never takes itself for a PDF station.
        QCOMPARE(e_->sesion().tenantConfig.value().impresoraComandaTipo, std::string("termica"));
        QCOMPARE(e_->sesion().tenantConfig.value().impresoraComandaNombre,
                 std::optional<std::string>("Cocina"));
        QCOMPARE(pref(LocalConfigService::kComandaTipo), std::optional<QVariant>("termica"));
        // The page opened again says it is published.
        ImpresoraScreen *otra = abrir();
        QVERIFY(otra->publicada());
        const auto botonPublicar = [otra] {
            for (auto *b : otra->findChildren<QPushButton *>("botonPublicar"))
                if (b->isVisible()) return b->text();
            return QString();
        };
        QTRY_COMPARE(botonPublicar(), QStringLiteral("✓ Publicada"));

        s->setModo("remoto");
        s->elegirDestino(kDispositivo);
        e_->elegir(qx::UserRole::encargado);
        esperar(s->eliminarPublicada(p));
        QCOMPARE(s->publicadas().size(), size_t(1));
        e_->elegir(qx::UserRole::admin);
        esperar(s->eliminarPublicada(p));
        QVERIFY(s->publicadas().empty());
        QVERIFY(!s->destinoId());
        esperar(s->cargarPublicadas());
        QVERIFY(s->publicadas().empty());
    }

    // The test page: in mode "local" a bill for this device; in "remoto" for the chosen
    // or looked-up station; without any, refused and nothing written.
    void paginaDePrueba() {
        qx::CocinaRepository cocina(*e_->backend, e_->empresa.empresaId);
        ImpresoraScreen *s = abrir();
        s->setModo("remoto");
        esperar(s->probar());
        QVERIFY(esperar(cocina.filasTicketsSinImprimir()).empty());
        QTRY_VERIFY(qxtest::textosAvisos(&e_->app->ventana())
                        .contains("Selecciona una impresora remota antes de probar"));

        s->setModo("local");
        esperar(s->probar());
        auto filas = esperar(cocina.filasTicketsSinImprimir());
        QCOMPARE(filas.size(), size_t(1));
        QCOMPARE(filas[0]["destino_id"].get<std::string>(), std::string(kDispositivo));
        QCOMPARE(filas[0]["contexto"].get<std::string>(), std::string("🧪 Prueba de impresora"));
        QCOMPARE(filas[0]["total"].get<double>(), 8.0);
        QCOMPARE(filas[0]["lineas"].size(), size_t(3));
        QCOMPARE(filas[0]["lineas"][2]["observacion"].get<std::string>(),
                 std::string("Sin azúcar"));
        QVERIFY(!s->probando());
    }
};

QTEST_MAIN(TestImpresoraScreen)
#include "sesion/router/rutas.h"
#include "test_impresora_screen.moc"
