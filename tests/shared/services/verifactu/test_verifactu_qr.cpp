// The verification link of the QR code: percent-encoding of the tax id and the number,
// the date from the record's own calendar day, the amount with two decimals.

#include "shared/services/verifactu/verifactu_qr.h"

#include <QTest>

#include <ctime>

class TestVerifactuQr : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registro_data();
    void registro();
    void enlace_data() {
        QTest::addColumn<QDateTime>("fecha");
        QTest::addColumn<QString>("nif");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<QString>("esperado");
        const QString pre = QStringLiteral("https://prewww2.aeat.es");
        const QDateTime marzo(QDate(2025, 3, 5), QTime(10, 0), Qt::OffsetFromUTC, 3600);
        QTest::newRow("ejemplo")
            << marzo << "B98765430"
            << "F2025/0007" << 121.0 << pre
            << pre + "/wlpl/TIKE-CONT/ValidarQR?nif=B98765430&numserie=F2025%2F0007"
                     "&fecha=05-03-2025&importe=121.00";
        QTest::newRow("blanco, letra, signos reservados")
            << marzo << "B 1"
            << "Barra ñ&=+?#/1" << 1.5 << pre
            << pre +
                   "/wlpl/TIKE-CONT/ValidarQR?nif=B%201&numserie=Barra%20%C3%B1%26%3D%2B%3F%23%2F1"
                   "&fecha=05-03-2025&importe=1.50";
        QTest::newRow("caracteres libres")
            << marzo << "X"
            << "a-b_c.d!e~f*g'h(i)" << 0.0 << pre
            << pre + "/wlpl/TIKE-CONT/ValidarQR?nif=X&numserie=a-b_c.d!e~f*g'h(i)"
                     "&fecha=05-03-2025&importe=0.00";
        // 00:30 at +01:00 is still 28 February in UTC: the link carries the record's day.
        QTest::newRow("dia propio, no el de UTC")
            << QDateTime(QDate(2025, 3, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600) << "B1"
            << "T1" << -3.5 << pre
            << pre + "/wlpl/TIKE-CONT/ValidarQR?nif=B1&numserie=T1&fecha=01-03-2025&importe=-3.50";
        QTest::newRow("mitad del centimo") << marzo << "B1"
                                           << "T1" << 0.125 << pre
                                           << pre + "/wlpl/TIKE-CONT/ValidarQR?nif=B1&numserie=T1"
                                                    "&fecha=05-03-2025&importe=0.13";
        QTest::newRow("barra final de la direccion")
            << marzo << "B1"
            << "T1" << 2.0 << pre + "/"
            << pre + "/wlpl/TIKE-CONT/ValidarQR?nif=B1&numserie=T1"
                     "&fecha=05-03-2025&importe=2.00";
        QTest::newRow("produccion por defecto")
            << marzo << "B1"
            << "T1" << 2.0 << QString()
            << "https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR"
               "?nif=B1&numserie=T1&fecha=05-03-2025&importe=2.00";
    }
    void enlace() {
        QFETCH(QDateTime, fecha);
        QFETCH(QString, nif);
        QFETCH(QString, numero);
        QFETCH(double, total);
        QFETCH(QString, direccion);
        QFETCH(QString, esperado);
        const std::string r =
            direccion.isNull()
                ? qx::buildQrUrl(fecha, nif.toStdString(), numero.toStdString(), total)
                : qx::buildQrUrl(fecha, nif.toStdString(), numero.toStdString(), total, direccion);
        QCOMPARE(QString::fromStdString(r), esperado);
    }
};

// The link of a stored record: the environment it is sent to picks the address; the
// date and amount are the texts its fingerprint was computed with. The process runs on
// Canary Islands time, an hour behind the Madrid device that issued the records.
void TestVerifactuQr::registro_data() {
    QTest::addColumn<QString>("entorno");        // "" = none kept (an older record)
    QTest::addColumn<QString>("fechaGuardada");  // "" = none kept
    QTest::addColumn<QString>("importeGuardado");
    QTest::addColumn<QString>("esperado");
    const QString pre = QStringLiteral("https://prewww2.aeat.es");
    const QString pro = QStringLiteral("https://www2.agenciatributaria.gob.es");
    const QString ruta = QStringLiteral("/wlpl/TIKE-CONT/ValidarQR?nif=B1&numserie=T%2F1");
    QTest::newRow("preproducción: nunca la dirección real")
        << "preproduccion"
        << "05-03-2025"
        << "9.51" << pre + ruta + "&fecha=05-03-2025&importe=9.51";
    QTest::newRow("producción") << "produccion"
                                << "05-03-2025"
                                << "9.51" << pro + ruta + "&fecha=05-03-2025&importe=9.51";
    QTest::newRow("entorno desconocido: preproducción")
        << "Produccion"
        << "05-03-2025"
        << "9.51" << pre + ruta + "&fecha=05-03-2025&importe=9.51";
    // Issued 00:30 in Madrid: 23:30 of the day before in the Canaries. The record's day.
    QTest::newRow("registro antiguo: su día a su propio huso, su total")
        << ""
        << ""
        << "" << pro + ruta + "&fecha=05-03-2025&importe=9.51";
}

void TestVerifactuQr::registro() {
    QFETCH(QString, entorno);
    QFETCH(QString, fechaGuardada);
    QFETCH(QString, importeGuardado);
    qx::Ticket t;
    t.numero = "T/1";
    t.fechaHora = QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC).toLocalTime();
    t.total = 9.51;  // an older record's total; a newer one's text wins
    t.verifactu.husoHorario = "+01:00";
    if (!entorno.isEmpty()) t.verifactu.entorno = entorno.toStdString();
    if (!fechaGuardada.isEmpty()) t.verifactu.fechaExpedicion = fechaGuardada.toStdString();
    if (!importeGuardado.isEmpty()) {
        t.verifactu.importeTotal = importeGuardado.toStdString();
        t.total = 9.5149;
    }
    QCOMPARE(t.fechaHora.date(), QDate(2025, 3, 4));  // the device's own calendar
    QTEST(QString::fromStdString(qx::enlaceQrRegistro(t, "B1")), "esperado");
    qx::Documento d;
    d.numero = t.numero;
    d.fecha = t.fechaHora;
    d.total = t.total;
    d.verifactu.husoHorario = t.verifactu.husoHorario;
    d.verifactu.entorno = t.verifactu.entorno;
    d.verifactu.fechaExpedicion = t.verifactu.fechaExpedicion;
    d.verifactu.importeTotal = t.verifactu.importeTotal;
    QTEST(QString::fromStdString(qx::enlaceQrRegistro(d, "B1")), "esperado");
}

int main(int argc, char **argv) {
    qputenv("TZ", "Atlantic/Canary");
    tzset();
    QCoreApplication app(argc, argv);
    TestVerifactuQr t;
    return QTest::qExec(&t, argc, argv);
}
#include "test_verifactu_qr.moc"
