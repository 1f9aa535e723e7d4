// The on-screen keypads: physical keys (main row, numeric keypad, Backspace, Delete,
// the decimal comma on the amount keypad), repeats and releases, taps, and focus.

#include "shared/widgets/qx_theme.h"
#include "shared/widgets/teclados.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

namespace {

// A screen around a keypad that records the keys the keypad passes on.
class Pantalla : public QWidget {
public:
    // Key codes in order of arrival. A key event the keypad does not accept goes on to its parent,
    // which is this widget.
    QList<int> recibidas;

protected:
    // The base class is not called, so the event stays accepted and goes no further.
    void keyPressEvent(QKeyEvent *e) override { recibidas << e->key(); }
};

// Holds a keypad in its window and counts what its two callbacks report: teclas gets each key text
// in order, borrados the number of deletions. The callbacks capture this, so the object has to
// stay where it was built. The keypad and the field are children of pantalla, which deletes them.
struct BancoTeclados {
    Pantalla pantalla;
    QStringList teclas;
    int borrados = 0;
    TecladoBase *teclado = nullptr;
    QLineEdit *campo = nullptr;

    explicit BancoTeclados(bool numerico) {
        QXTheme::light().aplicar();
        auto *col = new QVBoxLayout(&pantalla);
        // A second widget that can hold the focus, placed before the keypad, so tests can take the
        // focus away and see it come back.
        campo = new QLineEdit(&pantalla);
        col->addWidget(campo);
        auto onTecla = [this](const QString &t) { teclas << t; };
        auto onBorrar = [this] { ++borrados; };
        if (numerico)
            teclado = new TecladoNumerico(onTecla, onBorrar, &pantalla);
        else
            teclado = new TecladoPin(onTecla, onBorrar, &pantalla);
        col->addWidget(teclado);
        pantalla.resize(300, 360);
        pantalla.show();
        pantalla.activateWindow();
    }
    // Focus checks mean nothing until the window is active. It returns the result instead of
    // verifying it here, because a failed QVERIFY only leaves the function it is in; the test
    // itself has to stop.
    bool listo() { return QTest::qWaitForWindowActive(&pantalla); }
    // Sends the event straight to the keypad, whatever has the focus, and lets the test mark it as
    // an automatic repeat. The event carries no text, so the keypad has to go by the key code.
    // sendEvent returns once it is handled, so a local event is enough.
    void enviar(QEvent::Type tipo, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier,
                bool repeticion = false) {
        QKeyEvent e(tipo, tecla, mods, QString(), repeticion);
        QApplication::sendEvent(teclado, &e);
    }
    // Looks up by object name and gives nullptr when no button has it, so callers that can't be
    // sure of the name check the result.
    QAbstractButton *boton(const QString &nombre) {
        return teclado->findChild<QAbstractButton *>(nombre);
    }
};

}  // namespace

// Keys reach the keypad by three routes: through the window to the focused widget, directly to the
// keypad, or by mouse on its buttons. Each test builds its own BancoTeclados, so counts start from
// zero.
class TestTeclados : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void teclasFisicas_data() {
        QTest::addColumn<bool>("numerico");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("esperado");  // digit or ",", "borrar", or "" = passed on
        const int kp = int(Qt::KeypadModifier);
        // Nine rows for each keypad, 18 in all; with the seven decimal rows below, 25.
        for (bool numerico : {false, true}) {
            const char *t = numerico ? "numerico" : "pin";
            QTest::addRow("%s fila 7", t) << numerico << int(Qt::Key_7) << 0 << QStringLiteral("7");
            QTest::addRow("%s fila 0", t) << numerico << int(Qt::Key_0) << 0 << QStringLiteral("0");
            QTest::addRow("%s numerico 7", t)
                << numerico << int(Qt::Key_7) << kp << QStringLiteral("7");
            QTest::addRow("%s numerico 0", t)
                << numerico << int(Qt::Key_0) << kp << QStringLiteral("0");
            QTest::addRow("%s retroceso", t)
                << numerico << int(Qt::Key_Backspace) << 0 << QStringLiteral("borrar");
            QTest::addRow("%s suprimir", t)
                << numerico << int(Qt::Key_Delete) << 0 << QStringLiteral("borrar");
            QTest::addRow("%s letra", t) << numerico << int(Qt::Key_A) << 0 << QString();
            QTest::addRow("%s intro", t) << numerico << int(Qt::Key_Return) << 0 << QString();
            // A digit pressed with Control is not typed input: both keypads must leave it to the
            // screen.
            QTest::addRow("%s control 1", t)
                << numerico << int(Qt::Key_1) << int(Qt::ControlModifier) << QString();
        }
        // The decimal comma: only on the amount keypad.
        QTest::newRow("numerico coma") << true << int(Qt::Key_Comma) << 0 << QStringLiteral(",");
        // The period is reported as "," too, so the owner receives a single decimal sign whichever
        // key was pressed.
        QTest::newRow("numerico punto") << true << int(Qt::Key_Period) << 0 << QStringLiteral(",");
        QTest::newRow("numerico decimal punto")
            << true << int(Qt::Key_Period) << kp << QStringLiteral(",");
        QTest::newRow("numerico decimal coma")
            << true << int(Qt::Key_Comma) << kp << QStringLiteral(",");
        QTest::newRow("pin coma") << false << int(Qt::Key_Comma) << 0 << QString();
        QTest::newRow("pin punto") << false << int(Qt::Key_Period) << 0 << QString();
        QTest::newRow("pin decimal") << false << int(Qt::Key_Period) << kp << QString();
    }
    void teclasFisicas() {
        QFETCH(bool, numerico);
        QFETCH(int, tecla);
        QFETCH(int, mods);
        QFETCH(QString, esperado);
        BancoTeclados b(numerico);
        QVERIFY(b.listo());
        // The focus may arrive a little after the window becomes active, and a key sent before
        // that would go to another widget.
        QTRY_VERIFY(b.teclado->hasFocus());
        // Through the window, as the keyboard does: to the widget with the focus.
        QTest::keyPress(b.pantalla.windowHandle(), Qt::Key(tecla), Qt::KeyboardModifiers(mods));
        // The release is sent as well, so the exact counts below also prove that it adds nothing.
        QTest::keyRelease(b.pantalla.windowHandle(), Qt::Key(tecla), Qt::KeyboardModifiers(mods));
        if (esperado.isEmpty()) {
            QVERIFY(b.teclas.isEmpty());
            QCOMPARE(b.borrados, 0);
            // Passed on to the screen (after the modifier's own press, if any).
            QVERIFY(!b.pantalla.recibidas.isEmpty());
            // With Control and 1 the screen may get Control first and then 1, hence last().
            // Pantalla records presses only, so the release cannot be the last entry.
            QCOMPARE(b.pantalla.recibidas.last(), tecla);
        } else if (esperado == QLatin1String("borrar")) {
            QVERIFY(b.teclas.isEmpty());
            QCOMPARE(b.borrados, 1);
            QVERIFY(b.pantalla.recibidas.isEmpty());
        } else {
            QCOMPARE(b.teclas, QStringList{esperado});
            QCOMPARE(b.borrados, 0);
            QVERIFY(b.pantalla.recibidas.isEmpty());
        }
    }

    // One press and two repeats give three deletions, and one press and one repeat give "5" twice;
    // the releases add nothing.
    void repeticionesActuanYSoltarNo() {
        BancoTeclados b(false);
        QVERIFY(b.listo());
        b.enviar(QEvent::KeyPress, Qt::Key_Backspace);
        b.enviar(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, true);
        b.enviar(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, true);
        b.enviar(QEvent::KeyRelease, Qt::Key_Backspace);
        QCOMPARE(b.borrados, 3);
        b.enviar(QEvent::KeyPress, Qt::Key_5);
        b.enviar(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, true);
        b.enviar(QEvent::KeyRelease, Qt::Key_5);
        QCOMPARE(b.teclas, (QStringList{"5", "5"}));
    }

    void sinLimites() {
        // The keypads report every key; limits are the owner's business.
        BancoTeclados b(true);
        QVERIFY(b.listo());
        for (int k :
             {Qt::Key_1, Qt::Key_Comma, Qt::Key_2, Qt::Key_Period, Qt::Key_3, Qt::Key_4, Qt::Key_5})
            QTest::keyClick(b.teclado, Qt::Key(k));
        // Seven keys in, seven out: the period in fourth place comes out as a second ",", although
        // the result is no valid amount.
        QCOMPARE(b.teclas, (QStringList{"1", ",", "2", ",", "3", "4", "5"}));
    }

    void toquesEnPantalla_data() {
        QTest::addColumn<bool>("numerico");
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QString>("esperado");
        for (bool numerico : {false, true}) {
            const char *t = numerico ? "numerico" : "pin";
            // The object names end in the digit, so tecla_7 must report "7". Ten digits and the
            // delete key on two keypads, plus the comma, make 23 rows.
            for (int d = 0; d <= 9; ++d)
                QTest::addRow("%s %d", t, d)
                    << numerico << QStringLiteral("tecla_%1").arg(d) << QString::number(d);
            QTest::addRow("%s borrar", t)
                << numerico << QStringLiteral("tecla_borrar") << QStringLiteral("borrar");
        }
        QTest::newRow("numerico coma")
            << true << QStringLiteral("tecla_coma") << QStringLiteral(",");
    }
    void toquesEnPantalla() {
        QFETCH(bool, numerico);
        QFETCH(QString, boton);
        QFETCH(QString, esperado);
        BancoTeclados b(numerico);
        QVERIFY(b.listo());
        QAbstractButton *w = b.boton(boton);
        QVERIFY2(w, qPrintable(boton));
        QCOMPARE(w->height(), TecladoBase::altoTecla);
        QTest::mouseClick(w, Qt::LeftButton);
        if (esperado == QLatin1String("borrar")) {
            QCOMPARE(b.borrados, 1);
            QVERIFY(b.teclas.isEmpty());
        } else {
            QCOMPARE(b.teclas, QStringList{esperado});
            QCOMPARE(b.borrados, 0);
        }
    }

    void disposicion_data() {
        QTest::addColumn<bool>("numerico");
        QTest::newRow("pin") << false;
        QTest::newRow("numerico") << true;
    }
    void disposicion() {
        QFETCH(bool, numerico);
        BancoTeclados b(numerico);
        QVERIFY(b.listo());
        // 7 8 9 / 4 5 6 / 1 2 3 / (hueco o coma) 0 borrar, keys of equal width.
        const QStringList orden = {
            "tecla_7", "tecla_8",     "tecla_9", "tecla_4", "tecla_5",
            "tecla_6", "tecla_1",     "tecla_2", "tecla_3", numerico ? "tecla_coma" : "hueco",
            "tecla_0", "tecla_borrar"};
        // geometry() is relative to the parent, so these rectangles compare directly only while
        // all the keys share one parent.
        QList<QRect> rects;
        for (const QString &n : orden) {
            QWidget *w = b.teclado->findChild<QWidget *>(n);
            QVERIFY2(w, qPrintable(n));
            rects << w->geometry();
        }
        for (int i = 0; i < rects.size(); ++i) {
            // Index i is in row i / 3 and column i % 3. For tecla_2, i = 7: its top must match
            // index 6, tecla_1, and its left edge index 1, tecla_8.
            QCOMPARE(rects[i].top(), rects[(i / 3) * 3].top());
            QCOMPARE(rects[i].left(), rects[i % 3].left());
            // One pixel of slack, because a width that does not divide by three cannot be shared
            // out equally.
            QVERIFY(qAbs(rects[i].width() - rects[0].width()) <= 1);
            // Equal edges alone would also hold for keys piled on one another; the strict order
            // from left to right and from top to bottom rules that out.
            if (i % 3) QVERIFY(rects[i].left() > rects[i - 1].left());
            if (i >= 3) QVERIFY(rects[i].top() > rects[i - 3].top());
        }
        // The bottom left cell holds either the comma or the gap, never both: each keypad must
        // lack the other's widget.
        QCOMPARE(b.teclado->findChild<QWidget *>(numerico ? "hueco" : "tecla_coma"), nullptr);
    }

    void elHuecoNoHaceNadaYDevuelveElFoco() {
        BancoTeclados b(false);
        QVERIFY(b.listo());
        // The keypad takes the focus when first shown.
        QTRY_VERIFY(b.teclado->hasFocus());
        // The focus is moved away first; otherwise the check after the click would pass even if
        // the gap did nothing.
        b.campo->setFocus();
        QTRY_VERIFY(b.campo->hasFocus());
        QWidget *hueco = b.teclado->findChild<QWidget *>("hueco");
        QVERIFY(hueco);
        QTest::mouseClick(hueco, Qt::LeftButton);
        QVERIFY(b.teclas.isEmpty());
        QCOMPARE(b.borrados, 0);
        QTRY_VERIFY(b.teclado->hasFocus());
        // Taps on keys leave the focus on the keypad.
        QTest::mouseClick(b.boton("tecla_3"), Qt::LeftButton);
        // Checked without waiting: the click has been handled by now, so a key button that took
        // the focus for itself would show here.
        QVERIFY(b.teclado->hasFocus());
    }
};

QTEST_MAIN(TestTeclados)
#include "test_teclados.moc"
