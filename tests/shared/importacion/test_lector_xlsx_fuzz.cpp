// The workbook reader against truncated, damaged and random archives: it either reads a
// sheet or refuses with its one Spanish text; it never crashes, hangs or throws anything
// else. A fixed seed, so a failure repeats; a few thousand inputs in a few seconds.

#include "shared/importacion/lector_xlsx.h"
#include "shared/importacion/plantillas_importacion.h"

#include <QElapsedTimer>
#include <QTest>

#include <random>

using namespace qx;

class PruebaLectorXlsxFuzz : public QObject {
    Q_OBJECT

    static QByteArray mutar(QByteArray b, std::mt19937_64 &g) {
        auto entre = [&g](qsizetype a, qsizetype z) {
            return std::uniform_int_distribution<qsizetype>(a, z)(g);
        };
        switch (entre(0, 4)) {
        case 0:
            return b.left(entre(0, b.size()));  // truncated
        case 1: {                               // a few bytes changed
            const int n = int(entre(1, 16));
            for (int i = 0; i < n && !b.isEmpty(); ++i)
                b[entre(0, b.size() - 1)] = char(entre(0, 255));
            return b;
        }
        case 2: {  // a run of bytes removed
            const qsizetype p = entre(0, b.size() - 1);
            return b.remove(p, entre(1, 64));
        }
        case 3: {  // random bytes inserted
            QByteArray r;
            for (qsizetype i = entre(1, 64); i > 0; --i) r.append(char(entre(0, 255)));
            return b.insert(entre(0, b.size()), r);
        }
        default: {  // random bytes after a zip signature
            QByteArray r("PK\x03\x04", 4);
            for (qsizetype i = entre(0, 2048); i > 0; --i) r.append(char(entre(0, 255)));
            return r;
        }
        }
    }

private Q_SLOTS:
    void archivosDanados() {
        std::vector<QByteArray> semillas;
        for (const PlantillaDef &p : definicionesPlantillas()) semillas.push_back(construirXlsx(p));
        std::mt19937_64 g(0x51A7E5EEDULL);
        QElapsedTimer reloj;
        reloj.start();
        int leidos = 0, rechazados = 0;
        for (int i = 0; i < 3000 && reloj.elapsed() < 15000; ++i) {
            const QByteArray entrada = mutar(semillas[size_t(i) % semillas.size()], g);
            try {
                const HojaXlsx h = leerPrimeraHoja(entrada);
                QVERIFY(h.filas() >= 0);
                ++leidos;
            } catch (const ErrorLecturaXlsx &) {
                ++rechazados;
            }
        }
        qInfo("leídos %d, rechazados %d en %lld ms", leidos, rechazados, qint64(reloj.elapsed()));
        QVERIFY(rechazados > 0);
        QVERIFY(leidos + rechazados >= 1000);
    }
};

QTEST_GUILESS_MAIN(PruebaLectorXlsxFuzz)
#include "test_lector_xlsx_fuzz.moc"
