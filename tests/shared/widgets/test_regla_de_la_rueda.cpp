// The wheel over a value control: focused or not, it never changes the value; inside a
// scrolling page the page scrolls instead, and a calendar that a date edit opened as its
// pop-up is moved through by the wheel.

#include "shared/widgets/regla_de_la_rueda.h"
#include "support/rueda_quieta.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using FabricaControl = std::function<QWidget *()>;
using LecturaControl = std::function<QString(QWidget *)>;

// Pairs a factory with a reader that turns the control's value into text, so one test body can
// compare any kind of control before and after a notch. The readers static_cast without a check,
// so leer may only be given a widget made by crear of the same object.
struct ControlDeRueda {
    FabricaControl crear;
    LecturaControl leer;
};

// The last return has no condition: "deslizador" and any name not matched above it give the
// slider. A new kind of control needs its own branch before that return.
ControlDeRueda controlDeRueda(const QString &tipo) {
    if (tipo == u"combo")
        return {[] {
                    auto *c = new QComboBox;
                    c->addItems({QStringLiteral("Empleado"), QStringLiteral("Fichaje"),
                                 QStringLiteral("Encargado")});
                    // The middle of three entries, so a notch that did reach the combo would have
                    // an entry to move to in either direction.
                    c->setCurrentIndex(1);
                    return c;
                },
                [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); }};
    if (tipo == u"spin")
        return {[] {
                    auto *s = new QSpinBox;
                    s->setRange(0, 100);
                    // Well inside 0 to 100, so a step to 11 or to 9 would not be clamped and would
                    // show in the text.
                    s->setValue(10);
                    return s;
                },
                [](QWidget *w) { return static_cast<QSpinBox *>(w)->text(); }};
    if (tipo == u"fecha")
        return {[] { return new QDateEdit(QDate(2026, 3, 15)); },
                [](QWidget *w) { return static_cast<QDateEdit *>(w)->date().toString(); }};
    if (tipo == u"calendario")
        return {[] {
                    auto *k = new QCalendarWidget;
                    k->setSelectedDate(QDate(2026, 3, 15));
                    return k;
                },
                [](QWidget *w) {
                    auto *k = static_cast<QCalendarWidget *>(w);
                    // The month shown can turn while the selected date stays the same, so the date
                    // alone would miss a wheel that changes the page.
                    return k->selectedDate().toString() + u' ' + QString::number(k->monthShown());
                }};
    return {[] {
                auto *s = new QSlider(Qt::Horizontal);
                s->setRange(0, 100);
                s->setValue(50);
                return s;
            },
            [](QWidget *w) { return QString::number(static_cast<QSlider *>(w)->value()); }};
}

}  // namespace

class PruebaReglaDeLaRueda : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test, so the rule is in force for every row and
    // also for the pop-up test.
    void initTestCase() { qx::ReglaDeLaRueda::instalar(); }

    void elValorNoCambia_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("enPagina");
        QTest::addColumn<bool>("conFoco");
        // Five kinds, in a page or not, focused or not: 5 x 2 x 2 = 20 rows.
        for (const char *tipo : {"combo", "spin", "fecha", "calendario", "deslizador"})
            for (bool enPagina : {false, true})
                for (bool conFoco : {false, true})
                    QTest::addRow("%s %s %s", tipo, enPagina ? "en página" : "en diálogo",
                                  conFoco ? "tocado" : "sin tocar")
                        << QString::fromLatin1(tipo) << enPagina << conFoco;
    }
    // A notch up and one down leave the value as it was; inside a page that scrolls, the
    // page moves instead.
    void elValorNoCambia() {
        QFETCH(QString, tipo);
        QFETCH(bool, enPagina);
        QFETCH(bool, conFoco);
        const ControlDeRueda c = controlDeRueda(tipo);
        QWidget ventana;
        ventana.resize(400, 300);
        auto *lienzo = new QWidget;
        auto *capa = new QVBoxLayout(lienzo);
        // With 600 above and 600 below in a window 300 high, the page can scroll both ways from
        // the control. With 0 there is nothing to scroll.
        capa->addSpacing(enPagina ? 600 : 0);
        QWidget *control = c.crear();
        capa->addWidget(control);
        capa->addSpacing(enPagina ? 600 : 0);
        auto *raiz = new QVBoxLayout(&ventana);
        QScrollArea *pagina = nullptr;
        if (enPagina) {
            pagina = new QScrollArea;
            pagina->setWidgetResizable(true);
            pagina->setWidget(lienzo);
            raiz->addWidget(pagina);
        } else {
            raiz->addWidget(lienzo);
        }
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        if (pagina) {
            // Done after the window is exposed, when the layout has given the control its real
            // position; the events are then processed so the scroll settles before the first
            // reading.
            pagina->ensureWidgetVisible(control);
            QCoreApplication::processEvents();
        }
        if (conFoco) {
            // A widget only has the focus while its window is active, so the window is activated
            // first.
            QApplication::setActiveWindow(&ventana);
            control->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(control->hasFocus());
        }
        const QString antes = c.leer(control);
        // The value is checked after each notch, so an up and a down that cancel out cannot hide a
        // change: a spin box going 10, 11, 10 would fail at the first.
        for (int angulo : {120, -120, -120}) {
            const int desplazado = pagina ? pagina->verticalScrollBar()->value() : 0;
            qxtest::rueda::muesca(control, angulo);
            QCOMPARE(c.leer(control), antes);
            // The offset is read again before each notch, so both downward notches must move the
            // page by themselves. The upward one is only checked for the value.
            if (pagina && angulo < 0) QCOMPARE_GT(pagina->verticalScrollBar()->value(), desplazado);
        }
    }

    // The calendar a date edit opens as its pop-up is the list the wheel moves through.
    void elCalendarioAbiertoSeMueve() {
        QWidget ventana;
        auto *fecha = new QDateEdit(QDate(2026, 3, 15), &ventana);
        // Must come before calendarWidget(), which gives no calendar unless the pop-up is enabled.
        fecha->setCalendarPopup(true);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QCalendarWidget *calendario = fecha->calendarWidget();
        QWidget *desplegable = calendario->window();
        QCOMPARE(desplegable->windowType(), Qt::Popup);
        desplegable->show();
        QVERIFY(QTest::qWaitForWindowExposed(desplegable));
        const int mes = calendario->monthShown();
        qxtest::rueda::muesca(calendario, -120);
        // Checks only that the month moved, not in which direction.
        QCOMPARE_NE(calendario->monthShown(), mes);
        desplegable->hide();
    }
};

QTEST_MAIN(PruebaReglaDeLaRueda)
#include "test_regla_de_la_rueda.moc"
