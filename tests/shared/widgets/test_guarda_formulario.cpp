// The guard of a form dialog: a form stored by its main button offers «Guardar», which
// presses it; a form kept only by acting on it (a charge) offers no «Guardar» and says what
// is lost; a form that shows its fields step by step asks only about what was typed since
// the step it shows was built.

#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/guarda_cambios.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace qx;

namespace {

QDialog *preguntaAbierta() { return qxtest::dialogoAbierto(GuardaCambios::kNombrePregunta); }

}  // namespace

class TestGuardaFormulario : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }
    void cleanup() { qxtest::borrarDialogos(); }

    // A form with a main button, and one without: the question and what each answer does.
    void pregunta_data() {
        QTest::addColumn<bool>("conAccion");
        QTest::addColumn<QString>("respuesta");
        QTest::addColumn<bool>("sigueAbierto");
        QTest::addColumn<int>("pulsaciones");  // of the form's main button
        QTest::newRow("guardar pulsa la acción") << true << "guardarAlCerrar" << false << 1;
        QTest::newRow("descartar sale") << true << "descartarCambios" << false << 0;
        QTest::newRow("seguir editando") << true << "seguirEditando" << true << 0;
        QTest::newRow("sin acción: descartar sale") << false << "descartarCambios" << false << 0;
        QTest::newRow("sin acción: seguir editando") << false << "seguirEditando" << true << 0;
    }
    void pregunta() {
        QFETCH(bool, conAccion);
        QFETCH(QString, respuesta);
        QFETCH(bool, sigueAbierto);
        QFETCH(int, pulsaciones);
        QWidget ventana;
        ventana.resize(600, 400);
        ventana.show();
        QPointer<DialogRedondeado> d = new DialogRedondeado(&ventana, 16, true);
        auto *campo = new QLineEdit(QStringLiteral("35,00"), d);
        d->contenido()->addWidget(campo);
        auto *accion = new QPushButton(QStringLiteral("Cobrar"), d);
        int pulsadas = 0;
        connect(accion, &QPushButton::clicked, d, [&pulsadas, d] {
            ++pulsadas;
            d->accept();
        });
        d->contenido()->addWidget(accion);
        GuardaCambios::deFormulario(d, conAccion ? accion : nullptr, QStringLiteral("este cobro"));
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QTest::keyClicks(campo, QStringLiteral("9"));
        d->reject();
        QDialog *p = nullptr;
        QTRY_VERIFY((p = preguntaAbierta()));
        QVERIFY(d->isVisible());
        // With nothing to store it by, «Guardar» is not offered and the loss is said.
        QCOMPARE(p->findChild<QAbstractButton *>(QStringLiteral("guardarAlCerrar")) != nullptr,
                 conAccion);
        const QString texto =
            p->findChild<QLabel *>(QStringLiteral("textoCambiosSinGuardar"))->text();
        QCOMPARE(texto.contains(QStringLiteral("se perderán")), !conAccion);
        QVERIFY(texto.contains(QStringLiteral("este cobro")));
        p->findChild<QAbstractButton *>(respuesta)->click();
        QTRY_VERIFY(!preguntaAbierta());
        QTRY_COMPARE(d && d->isVisible(), sigueAbierto);
        QCOMPARE(pulsadas, pulsaciones);
        if (d) QCOMPARE(campo->text(), QStringLiteral("35,009"));
    }

    // A form built step by step, each step's fields out of it at once: a step shown with
    // nothing typed leaves without a question; what is typed in it is asked about.
    // A sheet with typed work opened from a page belongs to the page's window: the page's
    // pending guard (what the router asks before leaving it) is the sheet's, and another
    // page of the same window knows nothing of it.
    void hojaDeLaPagina() {
        QWidget ventana;
        ventana.resize(600, 400);
        auto *pagina = new QWidget(&ventana);
        auto *otra = new QWidget(&ventana);
        auto *boton = new QPushButton(QStringLiteral("Nuevo"), pagina);
        ventana.show();
        QPointer<DialogRedondeado> d = new DialogRedondeado(boton, 16, true);
        auto *campo = new QLineEdit(d);
        d->contenido()->addWidget(campo);
        auto *guardar = new QPushButton(QStringLiteral("Guardar"), d);
        d->contenido()->addWidget(guardar);
        GuardaCambios::deFormulario(d, guardar, QStringLiteral("el pedido"));
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(GuardaCambios::pendiente(pagina), nullptr);
        campo->setText(QStringLiteral("Marta"));
        QVERIFY(GuardaCambios::pendiente(pagina) != nullptr);
        QCOMPARE(GuardaCambios::pendiente(otra), nullptr);
    }

    void porPasos_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("pregunta");
        QTest::newRow("nada tecleado") << QString() << false;
        QTest::newRow("efectivo tecleado") << QStringLiteral("150") << true;
    }
    void porPasos() {
        QFETCH(QString, tecleado);
        QFETCH(bool, pregunta);
        QWidget ventana;
        ventana.resize(600, 400);
        ventana.show();
        QPointer<DialogRedondeado> d = new DialogRedondeado(&ventana, 16, true);
        GuardaCambios *g =
            GuardaCambios::deFormulario(d, QStringLiteral("accion"), QStringLiteral("la caja"));
        auto *primero = new QWidget(d);
        new QLabel(QStringLiteral("Elige usuario"), primero);
        d->contenido()->addWidget(primero);
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        // The next step: an empty field where there was none.
        primero->hide();
        primero->setParent(nullptr);
        primero->deleteLater();
        auto *campo = new QLineEdit(d);
        d->contenido()->addWidget(campo);
        g->tomarOriginal();
        QTest::keyClicks(campo, tecleado);
        d->reject();
        QCOMPARE(QTest::qWaitFor([] { return preguntaAbierta() != nullptr; }, 300), pregunta);
        QCOMPARE(d && d->isVisible(), pregunta);
    }
};

QTEST_MAIN(TestGuardaFormulario)
#include "test_guarda_formulario.moc"
