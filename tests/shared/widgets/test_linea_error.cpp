// The error line under a field (crearEtiquetaError): it keeps its room whether empty,
// shown or hidden, so a failure that appears never moves what lies under it, the button
// the user is about to tap.

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class PruebaLineaError : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qx::QXTheme::light().aplicar(); }

    // A field, its error line and a button at the top of a column (nothing stretches to
    // soak up a change): the button stays where it is while the line comes and goes, with
    // a short text and with the empty one.
    void elBotonNoSeMueve_data() {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<int>("px");
        QTest::newRow("NIF") << QStringLiteral("NIF/CIF/NIE no válido") << 12;
        QTest::newRow("letra heredada") << QStringLiteral("PIN incorrecto") << 0;
    }
    void elBotonNoSeMueve() {
        QFETCH(QString, mensaje);
        QFETCH(int, px);
        QWidget ventana;
        auto *v = new QVBoxLayout(&ventana);
        v->setSizeConstraint(QLayout::SetFixedSize);
        v->addWidget(new QLineEdit(&ventana));
        QLabel *error = qx::crearEtiquetaError(&ventana, QStringLiteral("errorCampo"), px);
        v->addWidget(error);
        auto *boton = new QPushButton(QStringLiteral("Guardar"), &ventana);
        v->addWidget(boton);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QVERIFY(error->isHidden());
        const int antes = boton->y();
        const int alto = ventana.height();
        QVERIFY(antes > 0);

        error->setText(mensaje);
        error->show();
        ventana.layout()->activate();
        QCOMPARE(boton->y(), antes);
        QCOMPARE(ventana.height(), alto);
        // The text is drawn in the room kept for it.
        QVERIFY2(error->height() >= error->fontMetrics().height(),
                 qPrintable(QString::number(error->height())));

        error->hide();
        error->setText(QString());
        ventana.layout()->activate();
        QCOMPARE(boton->y(), antes);
    }
};

QTEST_MAIN(PruebaLineaError)
#include "test_linea_error.moc"
