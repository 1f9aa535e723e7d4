// The PIN pad and its dialog: verification once the length is in, right and wrong PINs,
// deletions before a due verification, busy states, "Cancelar", a pad removed while
// it waits, and the dialog that a click outside does not close.

#include "core/util/pin_almacenado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/soporte.h"

#include "shared/widgets/dialog_redondeado.h"
#include <QCoro/QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

using namespace qx;

// Drives the PIN pad with simulated keys and clicks against a fake verifier, then does the same
// through the dialog that wraps it. A full PIN reaches the verifier after a short wait; the
// verifier records it and then throws, answers at once, or suspends until a test emits this
// class's signal. Suspending it lets a test hold the pad busy for as long as it needs. The signal
// is not remembered, so tests wait for the recorded call before emitting it. Keys go to a window,
// which has to be active first.
class Respuesta : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void lista(bool correcto);
};

namespace {

// A verifier that records every call and answers at once or when told.
struct Verificador {
    // PINs in the order they arrived, so a test can check both how often the pad asked and with
    // what.
    QStringList llamadas;
    // An empty value makes the call wait for respuesta; otherwise this is the answer given
    // straight away.
    std::optional<bool> inmediata = true;
    bool lanzar = false;
    int bloqueo = 0;  // seconds of a PinBloqueado to throw; 0: none
    // Being a QObject it can be neither copied nor moved, and so neither can Verificador. The
    // address captured by funcion() therefore stays the same.
    Respuesta respuesta;

    // Static, with its state passed as parameters, because parameters are kept in the coroutine
    // frame, whereas the captures of a lambda coroutine die with the lambda object. The call is
    // recorded before anything can throw. The order of the checks matters: lanzar wins over
    // bloqueo, and bloqueo over inmediata.
    static QCoro::Task<bool> responder(Verificador *v, QString pin) {
        v->llamadas << pin;
        if (v->lanzar) throw std::runtime_error("sin conexión");
        if (v->bloqueo > 0) throw PinBloqueado(v->bloqueo);
        // Read once, when the call arrives. Changing inmediata while a call is suspended affects
        // the next call and not the pending one.
        if (v->inmediata) co_return *v->inmediata;
        const bool r = co_await qCoro(&v->respuesta, &Respuesta::lista);
        co_return r;
    }
    // The lambda is an ordinary function that starts the coroutine, so it may be destroyed while
    // the task is still waiting. The Verificador itself has to stay alive.
    VerificarPin funcion() {
        return [this](QString pin) { return responder(this, std::move(pin)); };
    }
};

// A window holding one pad wired to a Verificador, with counters for its two callbacks. The
// constructor applies the look before it builds the pad, then shows and activates the window.
struct BancoPinEntry {
    QWidget ventana;
    Verificador verif;
    int exitos = 0;
    int cancelados = 0;
    // Becomes null when the pad is deleted, which some tests do directly while a check or a shake
    // is in progress.
    QPointer<PinEntryWidget> pad;

    explicit BancoPinEntry(int longitud = 4, bool conCancelar = false, bool oscuro = false) {
        QXTheme::segun(oscuro).aplicar();
        auto *col = new QVBoxLayout(&ventana);
        PinEntryWidget::Parametros p;
        p.longitud = longitud;
        p.titulo = QStringLiteral("Ana");
        p.subtitulo = QStringLiteral("Introduce tu PIN");
        p.verificar = verif.funcion();
        p.onExito = [this] { ++exitos; };
        // Left unset by default, and in that case the pad is expected to have no "Cancelar" button
        // at all.
        if (conCancelar) p.onCancelar = [this] { ++cancelados; };
        pad = new PinEntryWidget(std::move(p), &ventana);
        pad->setFixedWidth(280);
        col->addWidget(pad, 0, Qt::AlignCenter);
        ventana.resize(360, 560);
        ventana.show();
        ventana.activateWindow();
    }
    // To be called before any key is sent: key events go to the window and from there to the focus
    // widget, which needs the window to be active.
    bool listo() { return QTest::qWaitForWindowActive(&ventana); }
    void teclear(const QString &digitos) {
        // Adds the digit's value to Qt::Key_0, so '7' becomes Key_7. Only digits may be passed,
        // since digitValue() is -1 for other characters.
        for (QChar c : digitos)
            QTest::keyClick(ventana.windowHandle(), Qt::Key(Qt::Key_0 + c.digitValue()));
    }
    void retroceso() { QTest::keyClick(ventana.windowHandle(), Qt::Key_Backspace); }
    QLabel *mensaje() { return pad->findChild<QLabel *>("mensajeError"); }
    // isVisibleTo(pad) leaves the state of the window out of the answer. A missing indicator
    // counts as not visible.
    bool indicadorVisible() {
        auto *i = pad->findChild<IndicadorCircular *>("indicadorProgreso");
        return i && i->isVisibleTo(pad);
    }
    // The colour at the centre of dot i (after the 110 ms fade).
    QColor punto(int i) {
        QWidget *fila = pad->findChild<QWidget *>("puntosPin");
        const QImage img = fila->grab().toImage();
        const int n = pad->longitud();
        // Dots 14 wide with gaps of 14, centred in the row. Four dots take 4 * 14 + 3 * 14 = 98,
        // so in a row 280 wide the first centre is at 91 + 7 = 98 and the next ones at 126, 154
        // and 182.
        const qreal total = n * 14 + (n - 1) * 14;
        const qreal x = (fila->width() - total) / 2.0 + 7 + i * 28;
        // x is in logical pixels and has to be scaled to the grabbed image, while img.height() is
        // already in device pixels.
        return img.pixelColor(qRound(x * img.devicePixelRatio()), img.height() / 2);
    }
};

// Compares channel by channel and ignores alpha. One channel further off than tol is enough to
// make the colours differ.
bool parecidoPinEntry(QColor a, QColor b, int tol = 10) {
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol &&
           qAbs(a.blue() - b.blue()) <= tol;
}

// Longer than the pad's own wait before verifying. Tests let this time pass before claiming that
// no call, or no second call, was made.
constexpr int kMargen = PinEntryWidget::esperaVerificacionMs + 150;

}  // namespace

class TestPinEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pinCorrecto() {
        BancoPinEntry b;
        QVERIFY(b.listo());
        b.teclear("1234");
        // Not at once: 80 ms later, exactly once, with the four digits.
        QVERIFY(b.verif.llamadas.isEmpty());
        QTRY_COMPARE(b.verif.llamadas, QStringList{"1234"});
        // The verifier answered without suspending, so the success has already been reported once
        // its call is seen.
        QCOMPARE(b.exitos, 1);
        // The pad stays busy until its owner removes it: keys do nothing.
        QVERIFY(b.pad->ocupado());
        b.retroceso();
        b.teclear("5");
        QCOMPARE(b.pad->texto(), QStringLiteral("1234"));
        // Time enough for a second verification to show up, had the ignored keys started one.
        QTest::qWait(kMargen);
        QCOMPARE(b.verif.llamadas.size(), 1);
        QCOMPARE(b.exitos, 1);
    }

    void pinIncorrecto() {
        BancoPinEntry b;
        b.verif.inmediata = std::nullopt;  // answered below, so the shake's start is known
        QVERIFY(b.listo());
        b.teclear("1234");
        // The call is recorded in the same run that reaches the co_await, so from here on the
        // signal has a listener.
        QTRY_COMPARE(b.verif.llamadas.size(), 1);
        Q_EMIT b.verif.respuesta.lista(false);
        QCoreApplication::processEvents();
        // While it shakes the digits are still there, with the progress indicator.
        QVERIFY(b.pad->ocupado());
        QCOMPARE(b.pad->texto(), QStringLiteral("1234"));
        QVERIFY(b.indicadorVisible());
        b.teclear("9");
        QCOMPARE(b.pad->texto(), QStringLiteral("1234"));
        // The first call has already been answered; this sets the answer for the second PIN,
        // "7777", at the end.
        b.verif.inmediata = false;
        // Then it empties itself and says so.
        QTRY_VERIFY(!b.pad->ocupado());
        QCOMPARE(b.pad->texto(), QString());
        QVERIFY(b.pad->hayError());
        QVERIFY(b.mensaje()->isVisibleTo(b.pad));
        QCOMPARE(b.mensaje()->text(), QStringLiteral("PIN incorrecto"));
        QVERIFY(!b.indicadorVisible());
        QCOMPARE(b.exitos, 0);
        // Lets the 110 ms fade of the dots finish before their colour is read.
        QTest::qWait(150);
        const QColor error = QXTheme::light().colores().error;
        // All four dots show the error colour although the text is already empty.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(parecidoPinEntry(b.punto(i), error), qPrintable(b.punto(i).name()));
        // The first new digit clears the message and fills the first dot.
        b.teclear("7");
        QVERIFY(!b.pad->hayError());
        QVERIFY(!b.mensaje()->isVisibleTo(b.pad));
        QCOMPARE(b.pad->texto(), QStringLiteral("7"));
        QTest::qWait(150);
        QVERIFY(parecidoPinEntry(b.punto(0), QColor::fromRgba(colores::acento)));
        // Here the wide tolerance makes the check stricter: some channel must be more than 60 away
        // from the accent for the dot to count as unfilled.
        QVERIFY(!parecidoPinEntry(b.punto(1), QColor::fromRgba(colores::acento), 60));
        // No limit on attempts.
        b.teclear("777");
        // The "7" typed earlier counts as the first digit, so three more complete the PIN.
        QTRY_COMPARE(b.verif.llamadas, (QStringList{"1234", "7777"}));
        QTRY_VERIFY(b.pad->hayError() && !b.pad->ocupado());
    }

    // filasTemas supplies the oscuro column that the test fetches.
    void puntosSegunLoTecleado_data() { qxtest::filasTemas(); }
    void puntosSegunLoTecleado() {
        QFETCH(bool, oscuro);
        BancoPinEntry b(4, false, oscuro);
        QVERIFY(b.listo());
        b.teclear("12");
        QTest::qWait(150);
        const EsquemaColores &c = QXTheme::segun(oscuro).colores();
        // The expected colour of an empty dot: the text colour at 15 % over the background, mixed
        // by hand because the grabbed picture holds the blended result. A channel with background
        // 255 and text 0 gives about 217.
        const QColor tenue = [&] {
            const QColor t = c.onSurface;
            const qreal a = 0.15;
            return QColor::fromRgbF(c.fondo.redF() * (1 - a) + t.redF() * a,
                                    c.fondo.greenF() * (1 - a) + t.greenF() * a,
                                    c.fondo.blueF() * (1 - a) + t.blueF() * a);
        }();
        QVERIFY(parecidoPinEntry(b.punto(0), c.primary));
        QVERIFY(parecidoPinEntry(b.punto(1), c.primary));
        QVERIFY2(parecidoPinEntry(b.punto(2), tenue),
                 qPrintable(b.punto(2).name() + " " + tenue.name()));
        QVERIFY(parecidoPinEntry(b.punto(3), tenue));
    }

    void siguiendoElCambioDeTema() {
        BancoPinEntry b(4, false, false);
        QVERIFY(b.listo());
        b.teclear("1");
        // The look changes under a living pad with one digit typed, so the filled dot, the empty
        // dot and the title all have to follow without being rebuilt.
        QXTheme::dark().aplicar();
        QTest::qWait(150);
        const EsquemaColores &c = QXTheme::dark().colores();
        QVERIFY(parecidoPinEntry(b.punto(0), c.primary));
        // A rough limit on a scale of 0 to 255 is enough to tell the looks apart: an empty dot is
        // below 80 on the dark one and above 180 on the light one.
        QVERIFY2(b.punto(1).lightness() < 80, qPrintable(b.punto(1).name()));
        auto *titulo = b.pad->findChild<EtiquetaTema *>("tituloPin");
        QCOMPARE(titulo->colorActual(), c.onSurface);
        QXTheme::light().aplicar();
        QTest::qWait(150);
        QVERIFY2(b.punto(1).lightness() > 180, qPrintable(b.punto(1).name()));
    }

    void quintoDigitoIgnorado() {
        BancoPinEntry b;
        QVERIFY(b.listo());
        b.teclear("12345");
        // The fifth digit is dropped while the verification is still pending, and neither changes
        // the PIN nor starts another check.
        QCOMPARE(b.pad->texto(), QStringLiteral("1234"));
        QTRY_COMPARE(b.verif.llamadas, QStringList{"1234"});
    }

    void borradoAntesDeVerificarNoVerificaUnPinCorto() {
        BancoPinEntry b;
        QVERIFY(b.listo());
        b.teclear("1234");
        b.retroceso();  // within the 80 ms
        // The wait runs past the moment when the check was due. With three digits left the
        // verifier must not be called and the pad must not become busy.
        QTest::qWait(kMargen);
        QVERIFY2(b.verif.llamadas.isEmpty(), qPrintable(b.verif.llamadas.join(u',')));
        QCOMPARE(b.exitos, 0);
        QCOMPARE(b.pad->texto(), QStringLiteral("123"));
        QVERIFY(!b.pad->ocupado());
        // Completing the PIN again has to start a new wait, which verifies the text as it now
        // stands.
        b.teclear("9");
        QTRY_COMPARE(b.verif.llamadas, QStringList{"1239"});
        QCOMPARE(b.exitos, 1);
    }

    void reescritoDentroDeLaEsperaVerificaUnaVez() {
        BancoPinEntry b;
        QVERIFY(b.listo());
        b.teclear("1234");
        b.retroceso();
        b.teclear("5");
        // The PIN was complete twice within one wait, first as 1234 and then as 1235. Only the
        // second may be checked, and once.
        QTRY_COMPARE(b.verif.llamadas, QStringList{"1235"});
        QTest::qWait(kMargen);
        QCOMPARE(b.verif.llamadas.size(), 1);
        QCOMPARE(b.exitos, 1);
    }

    void borrarVacioYOcupado() {
        BancoPinEntry b;
        b.verif.inmediata = std::nullopt;  // answers when told
        QVERIFY(b.listo());
        // Deleting from an empty pad leaves it empty.
        b.retroceso();
        QCOMPARE(b.pad->texto(), QString());
        b.teclear("1234");
        QTRY_COMPARE(b.verif.llamadas.size(), 1);
        QVERIFY(b.pad->ocupado());
        QVERIFY(b.indicadorVisible());
        // While the answer is pending, both deletions and digits are ignored.
        b.retroceso();
        b.teclear("6");
        QCOMPARE(b.pad->texto(), QStringLiteral("1234"));
        Q_EMIT b.verif.respuesta.lista(false);
        QTRY_VERIFY(b.pad->hayError() && !b.pad->ocupado());
        // Right after a wrong PIN nothing is typed: a deletion leaves the message.
        b.retroceso();
        QVERIFY(b.pad->hayError());
        QVERIFY(b.mensaje()->isVisibleTo(b.pad));
    }

    void cancelar() {
        {
            // The block closes this window before the next bench opens its own and asks to be
            // activated.
            BancoPinEntry b(4, false);
            QVERIFY(b.listo());
            QCOMPARE(b.pad->findChild<QPushButton *>("botonCancelar"), nullptr);
        }
        BancoPinEntry b(4, true);
        b.verif.inmediata = std::nullopt;
        QVERIFY(b.listo());
        auto *boton = b.pad->findChild<QPushButton *>("botonCancelar");
        QVERIFY(boton);
        QCOMPARE(boton->text(), QStringLiteral("Cancelar"));
        b.teclear("1234");
        QTRY_VERIFY(b.pad->ocupado());
        QVERIFY(!boton->isEnabled());
        // A click on a disabled button is swallowed, so the counter stays at 0. After the answer
        // the same button works again and counts 1.
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(b.cancelados, 0);
        Q_EMIT b.verif.respuesta.lista(false);
        QTRY_VERIFY(!b.pad->ocupado());
        QVERIFY(boton->isEnabled());
        QTest::mouseClick(boton, Qt::LeftButton);
        QCOMPARE(b.cancelados, 1);
    }

    void padQuitadoMientrasVerifica() {
        BancoPinEntry b;
        b.verif.inmediata = std::nullopt;
        QVERIFY(b.listo());
        b.teclear("1234");
        QTRY_COMPARE(b.verif.llamadas.size(), 1);
        // The pad dies while its check is suspended. Deleting a child also takes it out of its
        // parent, so the window will not delete it again, and b.pad turns null. The late answer,
        // although correct, must not reach onExito.
        delete b.pad.data();
        Q_EMIT b.verif.respuesta.lista(true);
        QTest::qWait(50);
        QCOMPARE(b.exitos, 0);
    }

    void padQuitadoMientrasTiembla() {
        BancoPinEntry b;
        b.verif.inmediata = false;
        QVERIFY(b.listo());
        b.teclear("1234");
        QTRY_COMPARE(b.verif.llamadas.size(), 1);
        QTest::qWait(100);
        delete b.pad.data();
        // Waits for the full length of a shake, so that an animation or timer left over from the
        // deleted pad would fire within the test.
        QTest::qWait(PinEntryWidget::duracionAgitacionMs);
        QCOMPARE(b.exitos, 0);
    }

    void verificacionQueFallaCuentaComoIncorrecta() {
        BancoPinEntry b;
        b.verif.lanzar = true;
        QVERIFY(b.listo());
        // Has to be set before the warning is logged. It also requires the warning: the test fails
        // if no message matches.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("sin conexión")));
        b.teclear("1234");
        QTRY_VERIFY(b.pad->hayError() && !b.pad->ocupado());
        QCOMPARE(b.exitos, 0);
    }

    // A check the backend refused for too many wrong PINs shakes like a wrong one and
    // says how long to wait, until the next digit; the next wrong PIN says "PIN
    // incorrecto" again.
    void bloqueoDelServidorDiceLaEspera() {
        BancoPinEntry b;
        // Ninety seconds are announced as 2 minutes, so the wait shown is not shorter than the
        // real one.
        b.verif.bloqueo = 90;
        QVERIFY(b.listo());
        b.teclear("1234");
        QTRY_VERIFY(b.pad->hayError() && !b.pad->ocupado());
        QCOMPARE(b.pad->mensajeError(), QStringLiteral("Demasiados intentos. Espera 2 min."));
        QCOMPARE(b.exitos, 0);
        // Must be cleared for the second attempt, because the verifier looks at bloqueo before
        // inmediata and would throw again.
        b.verif.bloqueo = 0;
        b.verif.inmediata = false;
        b.teclear("1235");
        // The two recorded calls tie this condition to the second attempt, as the first one also
        // ended with an error.
        QTRY_VERIFY(b.pad->hayError() && !b.pad->ocupado() && b.verif.llamadas.size() == 2);
        QTRY_COMPARE(b.pad->mensajeError(), QStringLiteral("PIN incorrecto"));
    }

    void longitudSeis() {
        BancoPinEntry b(6);
        QVERIFY(b.listo());
        b.teclear("1234");
        QTest::qWait(kMargen);
        QVERIFY(b.verif.llamadas.isEmpty());
        // Two of these digits complete the six; 7 and 8 are dropped.
        b.teclear("5678");
        QCOMPARE(b.pad->texto(), QStringLiteral("123456"));
        QTRY_COMPARE(b.verif.llamadas, QStringList{"123456"});
    }

    void toquesEnElTeclado() {
        BancoPinEntry b;
        QVERIFY(b.listo());
        // 2, 0, 2, delete, 5, 9 leaves 2059. The deletion comes before the PIN is full, so a
        // single check follows.
        for (const char *d :
             {"tecla_2", "tecla_0", "tecla_2", "tecla_borrar", "tecla_5", "tecla_9"}) {
            auto *tecla = b.pad->findChild<QAbstractButton *>(d);
            QVERIFY(tecla);
            QTest::mouseClick(tecla, Qt::LeftButton);
        }
        QTRY_COMPARE(b.verif.llamadas, QStringList{"2059"});
    }

    // The offset runs in straight stretches through 0, 0.05, -0.05, 0.04 and 0, at t = 0, 1/6,
    // 1/2, 5/6 and 1. The halfway rows check the interpolation: 4/6 lies midway between 1/2 and
    // 5/6, so it gives (-0.05 + 0.04) / 2 = -0.005.
    void agitacion_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("esperado");
        QTest::newRow("inicio") << 0.0 << 0.0;
        QTest::newRow("mitad del primer tramo") << 1.0 / 12 << 0.025;
        QTest::newRow("fin del primer tramo") << 1.0 / 6 << 0.05;
        QTest::newRow("centro") << 0.5 << -0.05;
        QTest::newRow("mitad del tercer tramo") << 4.0 / 6 << -0.005;
        QTest::newRow("fin del tercer tramo") << 5.0 / 6 << 0.04;
        QTest::newRow("fin") << 1.0 << 0.0;
    }
    void agitacion() {
        QFETCH(double, t);
        QFETCH(double, esperado);
        // Fractions such as 1/6 are not exact in binary, hence a tolerance instead of equality.
        QVERIFY2(qAbs(PinEntryWidget::desplazamientoAgitacion(t) - esperado) < 1e-9,
                 qPrintable(QString::number(PinEntryWidget::desplazamientoAgitacion(t))));
    }

    // --- the dialog -----------------------------------------------------------------

    void dialogoPinCorrecto() {
        QWidget ventana;
        QXTheme::light().aplicar();
        ventana.resize(800, 600);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        Verificador verif;
        int exitos = 0;
        ParametrosDialogPin p;
        p.titulo = QStringLiteral("PIN de administrador");
        p.verificar = verif.funcion();
        // Success does not close the dialog by itself. The callback receives it still open and has
        // to call accept(), which is what lets the task finish.
        p.onExito = [&](QDialog *d) {
            ++exitos;
            QVERIFY(d->isVisible());  // still open: the caller closes it
            d->accept();
        };
        // Returns while the dialog is still open, with the task pending. The dialog is a child of
        // the window and can be found at once.
        auto tarea = showPinDialog(&ventana, std::move(p));
        auto *dialogo = ventana.findChild<QDialog *>("dialogoPin");
        QVERIFY(dialogo);
        QTRY_VERIFY(dialogo->isVisible());
        auto *pad = dialogo->findChild<PinEntryWidget *>();
        QCOMPARE(pad->longitud(), 4);
        QCOMPARE(pad->width(), 280);
        // A rounded sheet on the surface colour of the look in force.
        const QImage hoja = dialogo->grab().toImage();
        // Its corners are see-through: blended where windows blend, cut off elsewhere.
        QCOMPARE(hoja.pixelColor(1, 1).alpha(), 0);
        QVERIFY2(parecidoPinEntry(hoja.pixelColor(hoja.width() / 2, 8),
                                  QXTheme::light().colores().surface),
                 qPrintable(hoja.pixelColor(hoja.width() / 2, 8).name()));
        // A click outside does not close it.
        QTest::mouseClick(ventana.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(dialogo->isVisible());
        QVERIFY(!tarea.isReady());
        // Sent to the dialog's own window handle, since it is a separate window from its parent.
        for (Qt::Key k : {Qt::Key_4, Qt::Key_3, Qt::Key_2, Qt::Key_1})
            QTest::keyClick(dialogo->windowHandle(), k);
        QTRY_VERIFY(tarea.isReady());
        QCOMPARE(verif.llamadas, QStringList{"4321"});
        QCOMPARE(exitos, 1);
        // Polled, because the dialog may be destroyed a little after its task has finished.
        QTRY_COMPARE(ventana.findChild<QDialog *>("dialogoPin"), nullptr);
    }

    void dialogoCancelarYEscape() {
        QWidget ventana;
        ventana.resize(800, 600);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        Verificador verif;
        verif.inmediata = std::nullopt;
        int exitos = 0;
        // Opens a fresh dialog with the given PIN length. The callback refers to this test's
        // locals, which outlive both dialogs.
        auto abrir = [&](int longitud) {
            ParametrosDialogPin p;
            p.titulo = QStringLiteral("PIN");
            p.verificar = verif.funcion();
            p.onExito = [&](QDialog *d) {
                ++exitos;
                d->accept();
            };
            p.longitud = longitud;
            return showPinDialog(&ventana, std::move(p));
        };
        // "Cancelar" closes it.
        {
            auto tarea = abrir(5);
            auto *dialogo = ventana.findChild<QDialog *>("dialogoPin");
            QCOMPARE(dialogo->findChild<PinEntryWidget *>()->longitud(), 5);
            QTest::mouseClick(dialogo->findChild<QPushButton *>("botonCancelar"), Qt::LeftButton);
            QTRY_VERIFY(tarea.isReady());
            QCOMPARE(exitos, 0);
        }
        // The first dialog must be gone before the second opens, as both carry the same name and
        // findChild could return the old one.
        QTRY_COMPARE(ventana.findChild<QDialog *>("dialogoPin"), nullptr);
        // Escape closes it too, but not while the PIN is being checked.
        auto tarea = abrir(4);
        auto *dialogo = ventana.findChild<QDialog *>("dialogoPin");
        QTRY_VERIFY(dialogo->isVisible());
        for (Qt::Key k : {Qt::Key_1, Qt::Key_1, Qt::Key_1, Qt::Key_1})
            QTest::keyClick(dialogo->windowHandle(), k);
        // From this point the check is pending, so the Escape below arrives while the pad is busy
        // and must be ignored.
        QTRY_COMPARE(verif.llamadas.size(), 1);
        QTest::keyClick(dialogo->windowHandle(), Qt::Key_Escape);
        QTest::qWait(30);
        QVERIFY(dialogo->isVisible());
        // A wrong answer ends the busy state without closing the dialog; once the shake is over,
        // Escape works again.
        Q_EMIT verif.respuesta.lista(false);
        QTRY_VERIFY(!dialogo->findChild<PinEntryWidget *>()->ocupado());
        QTest::keyClick(dialogo->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY(tarea.isReady());
        QCOMPARE(exitos, 0);
    }

    void dialogoTerminaSiSuVentanaDesaparece() {
        // On the heap, so that the test can delete it while the dialog is open.
        auto *ventana = new QWidget;
        ventana->resize(800, 600);
        ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(ventana));
        Verificador verif;
        ParametrosDialogPin p;
        p.titulo = QStringLiteral("PIN");
        p.verificar = verif.funcion();
        p.onExito = [](QDialog *d) { d->accept(); };
        auto tarea = showPinDialog(ventana, std::move(p));
        QVERIFY(ventana->findChild<QDialog *>("dialogoPin"));
        // Takes the child dialog with it, with neither accept nor reject called. The task still
        // has to finish, or a coroutine awaiting it would never resume.
        delete ventana;
        QTRY_VERIFY(tarea.isReady());
    }
};

QTEST_MAIN(TestPinEntry)
#include "test_pin_entry.moc"
