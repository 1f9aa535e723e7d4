// The prompt that registers this installation: the button and Enter follow the trimmed
// name, a registration writes one dispositivos row with the trimmed name and role
// gestion, the prompt cannot be closed any other way, and a failure leaves it ready
// to try again.

#include "features/home/dialog_registro_dispositivo.h"
#include "features/home/entorno_home.h"
#include "shared/services/dispositivo_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qx;

// Each test opens the prompt over a real window with a registration function that counts its
// calls, can be slowed down and then uses the real service against the test backend. The results
// are read in three places: llamadas_ for the attempts started, registrados_ for the successes
// reported by the prompt, and the dispositivos table for what was stored. Comparing them tells a
// blocked attempt from a failed one.
class TestRegistroDispositivo : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoHome> e_;
    std::unique_ptr<QWidget> ventana_;
    // The window is the dialog's parent and deletes it; this guarded pointer becomes null by
    // itself, so cleanup() does not need to reset it.
    QPointer<DialogRegistroDispositivo> dialogo_;
    int llamadas_ = 0;
    std::vector<Dispositivo> registrados_;
    // Milliseconds to hold back a registration, 0 for none. It is read when the registration
    // starts, not when the prompt opens.
    int esperaMs_ = 0;

    // The QVERIFY checks in here leave only this helper when they fail, not the test that called
    // it.
    void abrir() {
        ventana_ = std::make_unique<QWidget>();
        ventana_->resize(800, 600);
        ventana_->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana_.get()));
        DispositivoService &servicio = e_->contexto().dispositivos;
        auto registrar = [this, &servicio](std::string empresa,
                                           std::string nombre) -> QCoro::Task<Dispositivo> {
            // Counted before the pause and the service call, so attempts that fail later are
            // included.
            ++llamadas_;
            if (esperaMs_ > 0) co_await qxtest::pausaReal(esperaMs_);
            co_return co_await servicio.registrar(std::move(empresa), std::move(nombre));
        };
        dialogo_ = new DialogRegistroDispositivo(
            ventana_.get(), e_->empresa.empresaId, registrar,
            [this](const Dispositivo &d) { registrados_.push_back(d); });
        dialogo_->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(dialogo_));
    }
    int numFilas() {
        Json r = qxtest::esperar(
            e_->backend->select(Query("dispositivos").eq("empresa_id", e_->empresa.empresaId)));
        return int(r.size());
    }
    // Returns the row only when there is exactly one, and a null value otherwise, so the
    // is_object() check in the test fails for a missing row and for a duplicate alike.
    Json unicaFila() {
        Json r = qxtest::esperar(
            e_->backend->select(Query("dispositivos").eq("empresa_id", e_->empresa.empresaId)));
        return r.size() == 1 ? r[0] : Json();
    }

private Q_SLOTS:
    void init() {
        e_ = std::make_unique<qxtest::EntornoHome>();
        llamadas_ = 0;
        registrados_.clear();
        esperaMs_ = 0;
    }
    // The window goes first because its dialog holds a function that refers to the service inside
    // the environment.
    void cleanup() {
        ventana_.reset();
        e_.reset();
    }

    void abreConSuTextoYElCampoEnfocado() {
        abrir();
        QCOMPARE(dialogo_->findChild<QLabel *>(QStringLiteral("titulo"))->text(),
                 QStringLiteral("Registrar este equipo"));
        QCOMPARE(dialogo_->findChild<QLabel *>(QStringLiteral("texto"))->text(),
                 QStringLiteral("Dale un nombre a este equipo para identificarlo en tu empresa."));
        QCOMPARE(dialogo_->boton()->text(), QStringLiteral("Registrar equipo"));
        QTRY_VERIFY(dialogo_->campoNombre()->hasFocus());
        QCOMPARE(dialogo_->width(), 360);
    }

    void nombreRecortadoDecide_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("habilitado");
        QTest::newRow("vacio") << "" << false;
        QTest::newRow("solo blancos") << "   \t " << false;
        QTest::newRow("nombre") << "Caja 1" << true;
        QTest::newRow("con blancos alrededor") << "  Caja 1  " << true;
    }
    // Types the name key by key and then presses Enter, so the state of the button and the Enter
    // key are checked against the same text. "  Caja 1  " is accepted because something is left
    // after trimming.
    void nombreRecortadoDecide() {
        QFETCH(QString, nombre);
        QFETCH(bool, habilitado);
        abrir();
        QTest::keyClicks(dialogo_->campoNombre(), nombre);
        QCOMPARE(dialogo_->boton()->isEnabled(), habilitado);
        QTest::keyClick(dialogo_->campoNombre(), Qt::Key_Return);
        if (!habilitado) {
            // Gives a wrongly started registration time to show up; checking at once could pass
            // too soon.
            QTest::qWait(20);
            QCOMPARE(llamadas_, 0);
            QVERIFY(dialogo_->isVisible());
            QCOMPARE(numFilas(), 0);
        } else {
            QTRY_COMPARE(int(registrados_.size()), 1);
            QCOMPARE(llamadas_, 1);
        }
    }

    // Compares the reported device with the stored row, down to the id, so the prompt cannot
    // report something other than what was saved.
    void registraConNombreRecortadoYRolGestion() {
        abrir();
        QTest::keyClicks(dialogo_->campoNombre(), QStringLiteral("  PC caja  "));
        QTest::mouseClick(dialogo_->boton(), Qt::LeftButton);
        QTRY_COMPARE(int(registrados_.size()), 1);
        QVERIFY(!dialogo_->isVisible());
        const Dispositivo &d = registrados_.front();
        QCOMPARE(d.nombre, std::string("PC caja"));
        QCOMPARE(d.rol, RolDispositivo::gestion);
        QVERIFY(!d.esPrincipal);
        const Json fila = unicaFila();
        QVERIFY(fila.is_object());
        QCOMPARE(fila["nombre"].get<std::string>(), std::string("PC caja"));
        QCOMPARE(fila["rol"].get<std::string>(), std::string("gestion"));
        QCOMPARE(fila["id"].get<std::string>(), d.id);
    }

    // The pause of 30 ms keeps the first registration under way while the second Enter and the
    // click arrive; without it there might be nothing left to block.
    void dosEnterSeguidosRegistranUnaVez() {
        esperaMs_ = 30;
        abrir();
        QTest::keyClicks(dialogo_->campoNombre(), QStringLiteral("Tablet terraza"));
        QTest::keyClick(dialogo_->campoNombre(), Qt::Key_Return);
        QVERIFY(dialogo_->registrando());
        // Under way: the button shows only the spinner and does not act.
        QVERIFY(!dialogo_->boton()->isEnabled());
        QVERIFY(dialogo_->boton()->text().isEmpty());
        QTest::keyClick(dialogo_->campoNombre(), Qt::Key_Return);
        dialogo_->boton()->click();
        QTRY_COMPARE(int(registrados_.size()), 1);
        // Waits longer than the 30 ms pause, so that a second registration, had one started, would
        // have finished and be counted.
        QTest::qWait(50);
        QCOMPARE(llamadas_, 1);
        QCOMPARE(numFilas(), 1);
    }

    // Tries Escape, reject() and close() separately because Qt handles them by different routes;
    // close() must also return false, meaning that the request was refused.
    void noSeCierraSinRegistrar() {
        abrir();
        QTest::keyClick(dialogo_, Qt::Key_Escape);
        QVERIFY(dialogo_->isVisible());
        dialogo_->reject();
        QVERIFY(dialogo_->isVisible());
        QVERIFY(!dialogo_->close());
        QVERIFY(dialogo_->isVisible());
        // A click on the window behind does not close it either.
        QTest::mouseClick(ventana_.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialogo_->isVisible());
        QCOMPARE(llamadas_, 0);
    }

    void falloDejaElDialogoListoParaReintentar() {
        abrir();
        // Queues ten failures on the table, more than the one needed if the attempt makes a single
        // request; limpiar() drops those left over before the second attempt.
        e_->backend->fallos().fallarSiguientes("dispositivos", 10);
        QTest::keyClicks(dialogo_->campoNombre(), QStringLiteral("PC caja"));
        dialogo_->boton()->click();
        QTRY_VERIFY(!dialogo_->registrando());
        QVERIFY(dialogo_->isVisible());
        QCOMPARE(dialogo_->campoNombre()->text(), QStringLiteral("PC caja"));
        QVERIFY(dialogo_->boton()->isEnabled());
        QCOMPARE(dialogo_->boton()->text(), QStringLiteral("Registrar equipo"));
        QVERIFY(registrados_.empty());
        // The next attempt, with the backend back, registers.
        e_->backend->fallos().limpiar();
        // The name is not typed again: the retry works only because the failure left the field as
        // it was.
        dialogo_->boton()->click();
        QTRY_COMPARE(int(registrados_.size()), 1);
        QVERIFY(!dialogo_->isVisible());
        QCOMPARE(numFilas(), 1);
    }
};

QTEST_MAIN(TestRegistroDispositivo)
#include "test_registro_dispositivo.moc"
