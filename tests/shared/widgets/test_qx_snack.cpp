#include "shared/widgets/qx_snack.h"

#include "support/soporte.h"

#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QList<QFrame *> barras(QWidget *ventana) {
    QList<QFrame *> r;
    for (QFrame *f : ventana->findChildren<QFrame *>(QLatin1String(qx::snack::nombreBarra)))
        if (f->isVisible()) r << f;
    return r;
}

// A window 800 wide with a button deep inside, as a screen would have.
struct Ventana {
    QMainWindow ventana;
    QPushButton *boton = nullptr;
    Ventana() {
        auto *centro = new QWidget;
        auto *l = new QVBoxLayout(centro);
        boton = new QPushButton(QStringLiteral("Guardar"));
        l->addWidget(boton);
        ventana.setCentralWidget(centro);
        ventana.resize(800, 600);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    }
};

}  // namespace

class TestQxSnack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void barra_data() {
        QTest::addColumn<bool>("esError");
        QTest::addColumn<int>("duracion");
        QTest::addColumn<QString>("color");
        QTest::newRow("error") << true << 4000 << "#d32f2f";
        QTest::newRow("confirmacion") << false << 3000 << "#1a916e";
    }
    void barra() {
        QFETCH(bool, esError);
        QFETCH(int, duracion);
        QFETCH(QString, color);
        Ventana v;
        const QString mensaje = QStringLiteral(
            "Error al guardar: EscrituraFallida[tickets/1] tras 3 intentos: <b>x</b>");
        if (esError)
            qx::mostrarError(v.boton, mensaje);
        else
            qx::mostrarConfirmacion(v.boton, mensaje);

        const auto b = barras(&v.ventana);
        QCOMPARE(b.size(), 1);
        QFrame *barra = b[0];
        QCOMPARE(barra->parentWidget(), &v.ventana);
        QVERIFY(barra->styleSheet().contains(color));
        // Floating over the bottom of the window, 16 from the sides and the bottom.
        QCOMPARE(barra->x(), 16);
        QCOMPARE(barra->width(), 800 - 32);
        QCOMPARE(barra->geometry().bottom() + 1, 600 - 16);
        // The message as given, not as markup.
        const auto etiquetas = barra->findChildren<QLabel *>();
        QCOMPARE(etiquetas.size(), 1);
        QCOMPARE(etiquetas[0]->text(), mensaje);
        QCOMPARE(etiquetas[0]->textFormat(), Qt::PlainText);
        QVERIFY(etiquetas[0]->wordWrap());

        auto *temporizador =
            barra->findChild<QTimer *>(QLatin1String(qx::snack::nombreTemporizador));
        QVERIFY(temporizador && temporizador->isActive());
        QCOMPARE(temporizador->interval(), duracion);

        // It follows the window's size.
        v.ventana.resize(500, 400);
        QTRY_COMPARE(barra->width(), 500 - 32);
        QCOMPARE(barra->geometry().bottom() + 1, 400 - 16);

        // And goes when its time is up.
        temporizador->start(0);
        QTRY_VERIFY(barras(&v.ventana).isEmpty());
    }

    // A second notice replaces the first at once.
    void unaSolaBarra() {
        Ventana v;
        qx::mostrarError(v.boton, QStringLiteral("Error al guardar: uno"));
        qx::mostrarConfirmacion(v.boton, QStringLiteral("Guardado"));
        auto b = barras(&v.ventana);
        QCOMPARE(b.size(), 1);
        QCOMPARE(b[0]->findChild<QLabel *>()->text(), QStringLiteral("Guardado"));
        qx::mostrarError(&v.ventana, QStringLiteral("Error al guardar: dos"));
        qxtest::procesarEventos(10);
        b = barras(&v.ventana);
        QCOMPARE(b.size(), 1);
        QCOMPARE(b[0]->findChild<QLabel *>()->text(), QStringLiteral("Error al guardar: dos"));
        QCOMPARE(v.ventana.findChildren<QFrame *>(QLatin1String(qx::snack::nombreBarra)).size(), 1);
    }

    void sinContextoNoHaceNada() {
        qx::mostrarError(nullptr, QStringLiteral("x"));
        qx::mostrarConfirmacion(nullptr, QStringLiteral("x"));
    }
};

QTEST_MAIN(TestQxSnack)
#include "test_qx_snack.moc"
