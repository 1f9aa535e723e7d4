// The pick-up time picker and the phone keypad, driven by mouse and keyboard: the arrows
// and chips from a start time (hours and minutes wrap on their own, minutes step by five
// without rounding, only a quarter lights its chip), what "Confirmar", "Cancelar" and a
// click outside answer, and the keys the keypad reports.

#include "features/mesas/dialog_picker_hora.h"
#include "features/mesas/teclado_telefono.h"

#include "core/platform/fuentes.h"
#include "entorno_mesas.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"

#include <QPushButton>

using namespace qxtest;

namespace {

// Opens the picker over `e`'s window; `respuesta` gets its answer once it has one.
struct Apertura {
    bool terminado = false;
    std::optional<QTime> respuesta;
};

QCoro::Task<void> abrirSelectorHora(QWidget *sobre, QTime inicial, Apertura *a) {
    a->respuesta = co_await qx::elegirHoraRecogida(sobre, inicial);
    a->terminado = true;
}

QString mostrado(QDialog *d) {
    return hijo<QLabel>(d, QStringLiteral("valorHora"))->text() + QStringLiteral(":") +
           hijo<QLabel>(d, QStringLiteral("valorMinutos"))->text();
}

QString chipResaltado(QDialog *d) {
    QString r;
    for (const char *c : {"chip_00", "chip_15", "chip_30", "chip_45"})
        if (hijo<QPushButton>(d, QLatin1String(c))->property("resaltado").toBool())
            r += QLatin1String(c);
    return r;
}

}  // namespace

class TestSelectorHora : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        qx::registrarFuentes();
        qx::QXTheme::light().aplicar();
    }

    void controles_data() {
        QTest::addColumn<QTime>("inicial");
        QTest::addColumn<QStringList>("pulsaciones");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("chip");  // the highlighted chip, "" for none

        QTest::newRow("sin tocar") << QTime(10, 37) << QStringList() << "10:37"
                                   << "";
        QTest::newRow("23:55 hora arriba") << QTime(23, 55) << QStringList{"horaArriba"} << "00:55"
                                           << "";
        QTest::newRow("23:55 minutos arriba")
            << QTime(23, 55) << QStringList{"minutosArriba"} << "23:00"
            << "chip_00";
        QTest::newRow("00:00 hora abajo") << QTime(0, 0) << QStringList{"horaAbajo"} << "23:00"
                                          << "chip_00";
        QTest::newRow("00:00 minutos abajo")
            << QTime(0, 0) << QStringList{"minutosAbajo"} << "00:55"
            << "";
        QTest::newRow("10:37 sin redondear")
            << QTime(10, 37)
            << QStringList{"minutosArriba", "minutosArriba", "minutosArriba", "minutosArriba",
                           "minutosArriba"}
            << "10:02"
            << "";
        QTest::newRow("10:37 abajo") << QTime(10, 37) << QStringList{"minutosAbajo"} << "10:32"
                                     << "";
        QTest::newRow("chip y luego flecha") << QTime(10, 37) << QStringList{"chip_30"} << "10:30"
                                             << "chip_30";
        QTest::newRow("chip y luego flecha arriba")
            << QTime(10, 37) << QStringList{"chip_30", "minutosArriba"} << "10:35"
            << "";
        QTest::newRow("chip 45") << QTime(8, 5) << QStringList{"chip_45"} << "08:45"
                                 << "chip_45";
    }
    void controles() {
        QFETCH(QTime, inicial);
        QFETCH(QStringList, pulsaciones);
        QFETCH(QString, esperado);
        QFETCH(QString, chip);
        EntornoMesas e;
        Apertura a;
        auto tarea = abrirSelectorHora(e.ventana.get(), inicial, &a);
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto(QStringLiteral("selectorHora"))));
        for (const QString &p : pulsaciones) QVERIFY2(pulsar(d, p), qPrintable(p));
        QCOMPARE(mostrado(d), esperado);
        QCOMPARE(chipResaltado(d), chip);
        QVERIFY(pulsar(d, QStringLiteral("botonConfirmar")));
        QTRY_VERIFY(a.terminado);
        QCOMPARE(a.respuesta, std::optional<QTime>(QTime::fromString(esperado, "HH:mm")));
    }

    // Changes that end in "Cancelar", Escape or a click outside answer nothing.
    void sinRespuesta_data() {
        QTest::addColumn<int>("como");
        QTest::newRow("Cancelar") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("clic fuera") << 2;
    }
    void sinRespuesta() {
        QFETCH(int, como);
        EntornoMesas e;
        Apertura a;
        auto tarea = abrirSelectorHora(e.ventana.get(), QTime(12, 0), &a);
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto(QStringLiteral("selectorHora"))));
        QVERIFY(pulsar(d, QStringLiteral("horaArriba")));
        if (como == 0) QVERIFY(pulsar(d, QStringLiteral("botonCancelar")));
        if (como == 1) QTest::keyClick(d, Qt::Key_Escape);
        if (como == 2) d->close();  // what a popup does on a click outside it
        QTRY_VERIFY(a.terminado);
        QCOMPARE(a.respuesta, std::nullopt);
    }

    // Enter confirms from the keyboard.
    void intro() {
        EntornoMesas e;
        Apertura a;
        auto tarea = abrirSelectorHora(e.ventana.get(), QTime(9, 0), &a);
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto(QStringLiteral("selectorHora"))));
        QVERIFY(pulsar(d, QStringLiteral("chip_15")));
        hijo<QPushButton>(d, QStringLiteral("botonConfirmar"))->setFocus();
        QTest::keyClick(d, Qt::Key_Return);
        QTRY_VERIFY(a.terminado);
        QCOMPARE(a.respuesta, std::optional<QTime>(QTime(9, 15)));
    }

    // Every key reports its character, "+" like any digit, "⌫" the erase; the keypad
    // keeps nothing and sets no limit, and takes no physical keys.
    void teclado() {
        QStringList teclas;
        int borrados = 0;
        qx::TecladoTelefono t([&](const QString &k) { teclas << k; }, [&] { ++borrados; });
        t.resize(340, 240);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        const QStringList nombres{"tecla_6", "tecla_mas", "tecla_0", "tecla_borrar", "tecla_9",
                                  "tecla_1", "tecla_2",   "tecla_3", "tecla_4",      "tecla_5",
                                  "tecla_7", "tecla_8",   "tecla_6", "tecla_6"};
        for (const QString &n : nombres) QVERIFY2(pulsar(&t, n), qPrintable(n));
        QCOMPARE(teclas,
                 (QStringList{"6", "+", "0", "9", "1", "2", "3", "4", "5", "7", "8", "6", "6"}));
        QCOMPARE(borrados, 1);
        QTest::keyClick(&t, Qt::Key_5);
        QCOMPARE(teclas.size(), 13);
        // Twelve keys of a third of the row each.
        QCOMPARE(t.findChildren<QPushButton *>().size(), 12);
        QCOMPARE(hijo<QPushButton>(&t, QStringLiteral("tecla_1"))->height(), 52);
    }
};

QTEST_MAIN(TestSelectorHora)
#include "test_selector_hora.moc"
