// A page that loads a list shows one face of its state at a time: the spinner, the failure
// line («Error: …»), its own empty view or its list.

#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/pila_estados.h"
#include "shared/widgets/qx_theme.h"

#include <QLabel>
#include <QTest>

using namespace qx;

// Moves a page stack from one state to another and checks that the reported state, the visible
// face, the failure text and the spinner agree afterwards. The empty view and the list are
// supplied by the test, while the failure label and the spinner come from the stack. Declaring the
// metatype lets the state enum travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(qx::PilaEstados::Estado)

class TestPilaEstados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }

    // Each face after another one: the one asked for stands, whatever came before.
    void caras_data() {
        QTest::addColumn<PilaEstados::Estado>("antes");
        QTest::addColumn<PilaEstados::Estado>("ahora");
        using E = PilaEstados::Estado;
        QTest::newRow("carga, luego la lista") << E::cargando << E::lista;
        QTest::newRow("lista, luego vacía") << E::lista << E::vacio;
        QTest::newRow("vacía, luego el error") << E::vacio << E::error;
        QTest::newRow("error, otra vez cargando") << E::error << E::cargando;
    }
    void caras() {
        QFETCH(PilaEstados::Estado, antes);
        QFETCH(PilaEstados::Estado, ahora);
        auto *vacio = new QLabel(QStringLiteral("Aún no hay nada"));
        auto *lista = new QWidget;
        PilaEstados pila(vacio, lista);
        pila.resize(300, 200);
        pila.show();
        // A new stack is already loading before any mostrar call.
        QCOMPARE(pila.estado(), PilaEstados::Estado::cargando);
        QVERIFY(pila.currentWidget()->findChild<IndicadorCircular *>());
        // Both states go through the same switch, and the checks come after the second, so
        // leftovers of the first would show.
        for (PilaEstados::Estado e : {antes, ahora}) {
            switch (e) {
            case PilaEstados::Estado::cargando:
                pila.mostrarCargando();
                break;
            case PilaEstados::Estado::error:
                pila.mostrarError(QStringLiteral("sin red"));
                break;
            case PilaEstados::Estado::vacio:
                pila.mostrarVacio();
                break;
            case PilaEstados::Estado::lista:
                pila.mostrarLista();
                break;
            }
        }
        QCOMPARE(pila.estado(), ahora);
        // isVisible() also needs the ancestors to be shown, so these checks depend on pila.show()
        // above.
        QCOMPARE(vacio->isVisible(), ahora == PilaEstados::Estado::vacio);
        QCOMPARE(lista->isVisible(), ahora == PilaEstados::Estado::lista);
        QCOMPARE(pila.etiquetaError()->isVisible(), ahora == PilaEstados::Estado::error);
        // Searched under the current page and not the whole stack, where a hidden page could still
        // hold a spinner.
        QCOMPARE(pila.currentWidget()->findChild<IndicadorCircular *>() != nullptr,
                 ahora == PilaEstados::Estado::cargando);
        if (ahora == PilaEstados::Estado::error)
            QCOMPARE(pila.etiquetaError()->text(), QStringLiteral("Error: sin red"));
    }
};

QTEST_MAIN(TestPilaEstados)
#include "test_pila_estados.moc"
