// The devices page through the real composition: the list and its cards, renaming,
// switching waiter mode and deleting (this device included), failures shown with the
// dialog no longer busy, and the administrator-only actions.

#include "core/util/uuid.h"
#include "features/home/entorno_home.h"
#include "features/opciones/dialog_editar_dispositivo.h"
#include "features/opciones/dispositivo_card.h"
#include "features/opciones/dispositivos_screen.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using qx::DispositivoCard;
using qx::DispositivosScreen;
using qx::Json;
using qxtest::esperar;

namespace {

// An embedded backend whose device writes can be made to fail.
class BackendDispositivos : public qxtest::BackendHome {
public:
    using BackendHome::BackendHome;
    // While this is true, updates and deletes on "dispositivos" throw; reads and other tables
    // still go through, so a test can make a write fail and then look at the stored row.
    bool fallar = false;
    QCoro::Task<Json> update(qx::Query q, Json v, qx::Returning r) override {
        // The check comes before the call to the base class, so a refused write leaves the row as
        // it was. This is a coroutine, so the exception reaches the caller when it awaits the
        // task, not at the plain call.
        if (fallar && q.table == "dispositivos")
            throw qx::BackendError(qx::codigos::red, "Sin conexión");
        co_return co_await BackendHome::update(std::move(q), std::move(v), r);
    }
    QCoro::Task<Json> remove(qx::Query q, qx::Returning r) override {
        if (fallar && q.table == "dispositivos")
            throw qx::BackendError(qx::codigos::red, "Sin conexión");
        co_return co_await BackendHome::remove(std::move(q), r);
    }
};

}  // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each one
// starts with its own backend, session and two device rows, and no change carries over to the
// next.
class TestDispositivosScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;
    // Borrowed: the environment receives the backend in init(), and this pointer is kept only to
    // flip `fallar`. It must not be used once cleanup() has reset `e_`.
    BackendDispositivos *backend_ = nullptr;
    // Row ids, made anew in init(). The first is the row the session holds as its current device,
    // the second is another device of the same company.
    std::string idEste_, idOtro_;

    // Puts a device row straight into the backend, without going through the page. `acceso` may be
    // empty, which stores a null last access.
    void fila(const std::string &id, const std::string &deviceId, const std::string &nombre,
              const std::string &rol, bool principal, const std::string &plataforma,
              const char *creado, std::optional<QDateTime> acceso) {
        Json f = {{"id", id},
                  {"empresa_id", e_->empresa.empresaId},
                  {"device_id", deviceId},
                  {"nombre", nombre},
                  {"rol", rol},
                  {"es_principal", principal},
                  {"plataforma", plataforma},
                  {"creado_en", creado}};
        f["ultimo_acceso"] =
            acceso ? Json(acceso->toUTC().toString(Qt::ISODate).toStdString()) : Json(nullptr);
        e_->backend->insertar("dispositivos", f, false);
    }
    // Goes to the page by its route and waits for it to leave its loading state, for 300 turns of
    // 10 ms, about three seconds. When the time runs out it returns what it has: null if another
    // page is showing, or the page still loading.
    DispositivosScreen *abrir() {
        e_->sesion().opcionesDesbloqueadas = true;  // as the home screen's options gate does
        e_->app->router().go(QString(qx::rutas::kOpcionesDispositivos));
        DispositivosScreen *s = nullptr;
        for (int i = 0; i < 300; ++i) {
            // The current page is asked for again on each turn, since the cast gives null until
            // the router shows the devices page.
            s = qobject_cast<DispositivosScreen *>(e_->app->router().paginaActual());
            if (s && s->estado() != DispositivosScreen::Estado::cargando) break;
            QTest::qWait(10);
        }
        return s;
    }
    // Finds a card by row id, null when the list has none. Tests call it again after each change
    // instead of keeping a pointer, because reading the list again may replace the cards.
    DispositivoCard *card(DispositivosScreen *s, const std::string &id) {
        for (auto *c : s->cards())
            if (c->dispositivo().id == id) return c;
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        // A backend whose device writes can fail.
        auto backend = std::make_unique<BackendDispositivos>(qxtest::opcionesEnMemoria());
        // The pointer has to be taken before the move on the next line, which leaves `backend`
        // empty.
        backend_ = backend.get();
        e_ = std::make_unique<qxtest::EntornoHome>(std::move(backend));
        e_->entrar();
        // The administrator role is what enables the card actions; soloAdministrador() later
        // changes it to see them off.
        e_->elegir(qx::UserRole::admin);
        idEste_ = qx::nuevoUuid();
        idOtro_ = qx::nuevoUuid();
        const QDateTime ahora = QDateTime::currentDateTimeUtc();
        // Inserted first but created a day earlier than the next row, so lista() can tell
        // newest-first from insertion order. Its access is three hours old, which gives "Hace 3
        // h".
        fila(idOtro_, "inst-otro", "Tablet terraza", "comandero", true, "movil",
             "2025-01-02T10:00:00Z", ahora.addSecs(-3 * 3600));
        fila(idEste_, "inst-este", "PC caja", "tpv", false, "escritorio", "2025-01-03T10:00:00Z",
             std::nullopt);
        // Carries the same id and installation id as the second row, so the tests can check that
        // renaming, switching mode and deleting reach the session as well as the list.
        qx::Dispositivo d;
        d.id = idEste_;
        d.empresaId = e_->empresa.empresaId;
        d.deviceId = "inst-este";
        d.nombre = "PC caja";
        d.rol = qx::RolDispositivo::tpv;
        e_->sesion().dispositivoActual = d;
        e_->app->ventana().resize(1000, 700);
        e_->app->ventana().show();
    }
    void cleanup() { e_.reset(); }

    // Newest first; this device marked by its installation id; badges and second lines.
    void lista() {
        DispositivosScreen *s = abrir();
        QCOMPARE(s->estado(), DispositivosScreen::Estado::lista);
        QCOMPARE(s->cards().size(), 2);
        QCOMPARE(s->cards()[0]->dispositivo().id, idEste_);
        QVERIFY(s->cards()[0]->esEste());
        QCOMPARE(s->cards()[0]->insignias(), QStringList({"Este equipo"}));
        // This row has no last access, so the line holds the platform alone, without the "·" part.
        QCOMPARE(s->cards()[0]->lineaSecundaria(), QStringLiteral("Escritorio"));
        QVERIFY(!s->cards()[1]->esEste());
        QCOMPARE(s->cards()[1]->insignias(), QStringList({"🍴 Comandero", "★ Principal"}));
        QCOMPARE(s->cards()[1]->lineaSecundaria(), QStringLiteral("Móvil · Hace 3 h"));
    }

    // Each age sits on one side of a limit, and units are cut, not rounded: 299 s is still under
    // five minutes, 3599 s is 59 whole minutes, and 86399 s is 23 whole hours.
    void ultimoAcceso_data() {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("texto");
        QTest::newRow("recién") << 299 << "Ahora mismo";
        QTest::newRow("cinco minutos") << 300 << "Hace 5 min";
        QTest::newRow("casi una hora") << 3599 << "Hace 59 min";
        QTest::newRow("una hora") << 3600 << "Hace 1 h";
        QTest::newRow("casi un día") << 86399 << "Hace 23 h";
    }
    void ultimoAcceso() {
        QFETCH(int, segundos);
        QFETCH(QString, texto);
        const QDateTime ahora(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(DispositivosScreen::textoUltimoAcceso(ahora.addSecs(-segundos), ahora), texto);
    }
    void ultimoAccesoDeOtroDia() {
        const QDateTime ahora(QDate(2025, 5, 3), QTime(12, 0), Qt::UTC);
        const QDateTime antes = ahora.addDays(-2);
        const QDateTime local = antes.toLocalTime();
        // The expected text is built from the local time, so the test holds in whatever time zone
        // it runs.
        QCOMPARE(DispositivosScreen::textoUltimoAcceso(antes, ahora),
                 local.toString("dd/MM") + " · " + local.toString("HH:mm"));
    }

    // Renaming this device: the name trimmed, the role and flag rewritten as loaded,
    // the current device replaced, the list read again ("Ahora mismo").
    void renombrarEsteEquipo() {
        DispositivosScreen *s = abrir();
        card(s, idEste_)->editar();
        qx::DialogEditarDispositivo *d = nullptr;
        // The inner parentheses mark the assignment as meant: the macro repeats it until a dialog
        // is found, and `d` keeps that dialog for the steps below.
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogEditarDispositivo>()));
        d->campoNombre()->setText("   ");
        // Three spaces trim to nothing, and an empty name cannot be saved.
        QVERIFY(!d->botonGuardar()->isEnabled());
        d->campoNombre()->setText("  Caja 1 ");
        QVERIFY(d->botonGuardar()->isEnabled());
        d->guardar();
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogEditarDispositivo>());
        QTRY_COMPARE(e_->sesion().dispositivoActual.value()->nombre, std::string("Caja 1"));
        QCOMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::tpv);
        QTRY_VERIFY(card(s, idEste_) && card(s, idEste_)->dispositivo().nombre == "Caja 1");
        QCOMPARE(card(s, idEste_)->lineaSecundaria(), QStringLiteral("Escritorio · Ahora mismo"));
    }

    // A save that fails is shown in the dialog, which leaves its spinner and stays open;
    // nothing else changes.
    void guardarFallido() {
        DispositivosScreen *s = abrir();
        backend_->fallar = true;
        card(s, idEste_)->editar();
        qx::DialogEditarDispositivo *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogEditarDispositivo>()));
        d->campoNombre()->setText("Caja 1");
        d->guardar();
        QTRY_VERIFY(d->error()->isVisible());
        QVERIFY(d->error()->text().startsWith("Error al guardar: "));
        QVERIFY(!d->guardando());
        QVERIFY(d->botonGuardar()->isEnabled());
        QCOMPARE(e_->sesion().dispositivoActual.value()->nombre, std::string("PC caja"));
        // Once the backend answers again the same dialog saves.
        backend_->fallar = false;
        // The same dialog is used again without typing the name a second time, so the failed
        // attempt must have kept the text.
        d->guardar();
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogEditarDispositivo>());
        QTRY_COMPARE(e_->sesion().dispositivoActual.value()->nombre, std::string("Caja 1"));
    }

    // Waiter mode: on for another device, off again gives "gestion" (never "tpv"); on
    // for this device replaces the current one; a failing switch is shown.
    void modoComandero() {
        DispositivosScreen *s = abrir();
        card(s, idEste_)->editar();
        qx::DialogEditarDispositivo *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogEditarDispositivo>()));
        QVERIFY(d->botonModo()->text().startsWith("Activar modo comandero\nEste equipo pasará"));
        d->botonModo()->click();
        QTRY_COMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::comandero);
        // Waits for the list to show the new role before the card is asked for again.
        QTRY_VERIFY(card(s, idEste_) &&
                    card(s, idEste_)->dispositivo().rol == qx::RolDispositivo::comandero);

        card(s, idEste_)->editar();
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogEditarDispositivo>()));
        QVERIFY(d->botonModo()->text().startsWith("Desactivar modo comandero"));
        d->botonModo()->click();
        // The device began as "tpv", so this shows that switching off does not bring back the
        // earlier role.
        QTRY_COMPARE(e_->sesion().dispositivoActual.value()->rol, qx::RolDispositivo::gestion);

        backend_->fallar = true;
        // This device is already a waiter, so the click tries to switch the mode off. The failure
        // is told in a notice of the main window, and the stored role must still be "comandero".
        QTRY_VERIFY(card(s, idOtro_));
        card(s, idOtro_)->editar();
        QTRY_VERIFY((d = qxtest::dialogoAbierto<qx::DialogEditarDispositivo>()));
        d->botonModo()->click();
        QTRY_VERIFY(
            qxtest::textosAvisos(&e_->app->ventana()).join("").startsWith("Error al guardar: "));
        const Json f = e_->backend->seleccionar(qx::Query("dispositivos").eq("id", idOtro_)).at(0);
        QCOMPARE(f["rol"].get<std::string>(), std::string("comandero"));
    }

    // Deleting: a failure stays in the confirmation with its buttons back; deleting this
    // device's own row leaves no current device; the list is read again.
    void eliminar() {
        DispositivosScreen *s = abrir();
        backend_->fallar = true;
        card(s, idEste_)->eliminar();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QDialog>()));
        auto *si = d->findChild<QPushButton *>("botonConfirmarEliminar");
        QVERIFY(si);
        si->click();
        auto *error = d->findChild<QLabel *>("errorDialogo");
        QTRY_VERIFY(error->isVisible());
        QVERIFY(error->text().startsWith("Error al eliminar: "));
        // The button has to be enabled again, since the second attempt below clicks it in the same
        // dialog.
        QVERIFY(si->isEnabled());
        QVERIFY(e_->sesion().dispositivoActual.value());

        backend_->fallar = false;
        si->click();
        QTRY_VERIFY(!e_->sesion().dispositivoActual.value());
        QTRY_COMPARE(s->cards().size(), 1);
        QTRY_VERIFY(qxtest::textosAvisos(&e_->app->ventana()).contains("\"PC caja\" eliminado"));
        // Looks in the backend itself, as a card missing from the list would not prove that the
        // row is gone.
        QVERIFY(e_->backend->seleccionar(qx::Query("dispositivos").eq("id", idEste_)).empty());
    }

    // Without an administrator session the card's actions are off and do nothing.
    void soloAdministrador() {
        e_->elegir(qx::UserRole::camarero);
        auto *s = new DispositivosScreen(e_->contexto());
        s->show();
        QTRY_VERIFY(s->estado() == DispositivosScreen::Estado::lista);
        auto *c = card(s, idOtro_);
        QVERIFY(!c->botonEditar()->isEnabled());
        QVERIFY(!c->botonEliminar()->isEnabled());
        // Calls the action directly, past the disabled button, so the card must refuse by itself.
        c->eliminar();
        // Lets events run for a moment, so that a dialog opening late would still be caught.
        QTest::qWait(50);
        QVERIFY(!qxtest::dialogoAbierto<QDialog>());
        QCOMPARE(e_->backend->seleccionar(qx::Query("dispositivos")).size(), size_t(2));
        delete s;
    }

    // No company: the empty state, without asking the backend.
    void sinEmpresa() {
        auto *s = new DispositivosScreen(e_->contexto());
        // The company is emptied after the screen is built, and recargar() must look at the
        // session again. Both rows are still stored, so the empty state cannot come from an empty
        // table.
        e_->sesion().empresaId = std::string();
        s->recargar();
        QTRY_COMPARE(s->estado(), DispositivosScreen::Estado::vacio);
        delete s;
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included below it.
QTEST_MAIN(TestDispositivosScreen)
#include "sesion/router/rutas.h"
#include "test_dispositivos_screen.moc"
