#include "shared/widgets/qx_snack.h"

#include "core/platform/impresoras.h"
#include "shared/widgets/exportacion.h"

#include "support/avisos.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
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

    // A saved PDF: the bar tells its path and its one action opens the file's folder
    // through the platform (a stand-in here), then the bar goes.
    void pdfGuardadoAbreSuCarpeta() {
        Ventana v;
        QStringList abiertas;
        const qx::AbridorCarpetas antes = qx::instalarAbridorCarpetas([&](const QString &c) {
            abiertas << c;
            return true;
        });
        qx::avisarPdfGuardado(v.boton, QStringLiteral("/tmp/Quexal/ticket_T2025-0001.pdf"));
        const auto b = barras(&v.ventana);
        QCOMPARE(b.size(), 1);
        QCOMPARE(b[0]->findChild<QLabel *>()->text(),
                 QStringLiteral("PDF guardado en /tmp/Quexal/ticket_T2025-0001.pdf"));
        auto *accion = b[0]->findChild<QPushButton *>(QLatin1String(qx::snack::nombreAccion));
        QVERIFY(accion && accion->isVisible());
        QCOMPARE(accion->text(), QStringLiteral("Abrir carpeta"));
        QVERIFY(abiertas.isEmpty());
        QTest::mouseClick(accion, Qt::LeftButton);
        QCOMPARE(abiertas, QStringList{QStringLiteral("/tmp/Quexal")});
        QTRY_VERIFY(barras(&v.ventana).isEmpty());
        qx::instalarAbridorCarpetas(antes);

        // A plain notice has no button.
        qx::mostrarAviso(v.boton, QStringLiteral("Hecho"), 3000);
        QVERIFY(!barras(&v.ventana)[0]->findChild<QPushButton *>());
    }

    // A report saved where the user chose: the file holds the bytes and the one notice of a
    // saved PDF tells its path with the way to its folder; a cancelled dialog writes and
    // shows nothing, and a screen gone meanwhile gets no notice.
    void exportacionGuardada_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("conPantalla");
        QTest::newRow("elegida") << QStringLiteral("informe.pdf") << true;
        QTest::newRow("cancelada") << QString() << true;
        QTest::newRow("pantalla cerrada") << QStringLiteral("informe.pdf") << false;
    }
    void exportacionGuardada() {
        QFETCH(QString, nombre);
        QFETCH(bool, conPantalla);
        Ventana v;
        const QDir carpeta(qxtest::carpetaTemporal());
        const QString elegida = nombre.isEmpty() ? QString() : carpeta.filePath(nombre);
        const QByteArray pdf("%PDF-1.4 prueba");
        qx::guardarExportacion(conPantalla ? v.boton : nullptr, elegida, pdf);
        QFile escrito(carpeta.filePath(QStringLiteral("informe.pdf")));
        QCOMPARE(escrito.open(QIODevice::ReadOnly) ? escrito.readAll() : QByteArray(),
                 nombre.isEmpty() ? QByteArray() : pdf);
        if (nombre.isEmpty() || !conPantalla) {
            QVERIFY(barras(&v.ventana).isEmpty());
            return;
        }
        QCOMPARE(qxtest::textosAvisos(&v.ventana, true),
                 QStringList({QStringLiteral("PDF guardado en ") +
                                  QDir::toNativeSeparators(escrito.fileName()),
                              QStringLiteral("Abrir carpeta")}));
    }

    void sinContextoNoHaceNada() {
        qx::mostrarError(nullptr, QStringLiteral("x"));
        qx::mostrarConfirmacion(nullptr, QStringLiteral("x"));
    }
};

QTEST_MAIN(TestQxSnack)
#include "test_qx_snack.moc"
