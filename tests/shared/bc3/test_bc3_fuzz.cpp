// The BC3 reader against truncated, damaged and random files: it gives a budget or
// refuses the file whole with its reason, and what it gives can be written and read
// again with the same chapters and items.
// Runs for QUEXAL_FUZZ_BC3_SEGUNDOS seconds (3 by default; the soak run gives it
// minutes) from the seed QUEXAL_FUZZ_BC3_SEMILLA (a fixed one by default, so a failure
// repeats; the seed is printed).

#include "shared/bc3/bc3_exporter.h"
#include "shared/bc3/bc3_parser.h"
#include "shared/bc3/codificacion_bc3.h"

#include <QElapsedTimer>
#include <QTest>

#include <random>

using qx::Bc3Exporter;
using qx::Bc3Parser;
using qx::CodificacionBc3;
using qx::PresupuestoCapitulado;

namespace {

// A valid file with some of everything the reader looks at.
const QByteArray kSemilla = "~V|X|FIEBDC-3/2002|X||ANSI|\r\n"
                            "~K|\\2\\2\\3\\2\\2\\2\\2\\EUR\\|0|\r\n"
                            "~C|P01001|m2|Demolici\xF3n tabique|12.50|050324|0|\r\n"
                            "~C|P01002|Ud|Retirada escombros|80|050324|0|\r\n"
                            "~C|%CI|%|Costes indirectos|3|050324|0|\r\n"
                            "~C|C01#||Demoliciones|347.50|050324|0|\r\n"
                            "~D|C01#|P01001\\1\\15\\P01002\\1\\2\\%CI\\1\\0.03\\|\r\n"
                            "~T|P01001|Demolici\xF3n de tabique \\\r\nde ladrillo|\r\n"
                            "~C|C02#||Alba\xF1il\x65r\xED"
                            "a|100|050324|0|\r\n"
                            "~D|C02#|S#\\1\\1\\P01002\\1\\-2|\r\n"
                            "~C|S#||Sub|55,5|\r\n~D|S#|P01001\\1\\1\\|\r\n"
                            "~C|REFORMALOCAL##||Reforma local|447.50|050324|0|\r\n"
                            "~D|REFORMALOCAL##|C01#\\1\\1\\C02#\\1\\1\\C03\\1\\1\\|\r\n";

const char kAlfabeto[] = "~~~CDTVKM||||\\\\\\##%\r\n\n0123456789,.-eE  abcXYZ\xF1\xE9\x80\xC3\xB1";

class Generador {
public:
    explicit Generador(quint64 semilla) : g_(semilla) {}

    QByteArray siguiente() {
        switch (entre(0, 5)) {
        case 0:
            return azar(entre(0, 2048));
        case 1:
            return kSemilla.left(entre(0, int(kSemilla.size())));
        default:
            return mutar(kSemilla, entre(1, 24));
        }
    }

private:
    int entre(int a, int b) { return std::uniform_int_distribution<int>(a, b)(g_); }

    char caracter() {
        if (entre(0, 3) == 0) return char(entre(0, 255));
        return kAlfabeto[entre(0, int(sizeof kAlfabeto) - 2)];
    }

    QByteArray azar(int n) {
        QByteArray b;
        b.reserve(n);
        for (int i = 0; i < n; ++i) b.append(caracter());
        return b;
    }

    QByteArray mutar(QByteArray b, int veces) {
        for (int i = 0; i < veces; ++i) {
            const int pos = entre(0, int(b.size()));
            switch (entre(0, 4)) {
            case 0:  // change one byte
                if (pos < b.size()) b[pos] = caracter();
                break;
            case 1:  // insert a few
                b.insert(pos, azar(entre(1, 8)));
                break;
            case 2:  // remove a slice
                b.remove(pos, entre(1, 16));
                break;
            case 3: {  // repeat a slice elsewhere
                const QByteArray trozo = b.mid(entre(0, int(b.size())), entre(1, 64));
                b.insert(pos, trozo);
                break;
            }
            default:  // cut
                b.truncate(pos);
            }
        }
        return b;
    }

    std::mt19937_64 g_;
};

// Chapters and items with their names and units. Names are compared as the writer and
// the reader leave them, blanks collapsed (a title made of a raw code keeps its control
// characters on the first reading).
QString describir(const PresupuestoCapitulado &p) {
    QString s = QString::number(p.capitulos.size());
    for (const auto &c : p.capitulos) {
        s += u'|' + QString::fromStdString(c.titulo).simplified() + u':' +
             QString::number(c.partidas.size());
        for (const auto &it : c.partidas)
            s += QStringLiteral(",%1/%2").arg(QString::fromStdString(it.nombre),
                                              QString::fromStdString(it.unidadMedida));
    }
    return s;
}

}  // namespace

class TestBc3Fuzz : public QObject {
    Q_OBJECT

    // One input: read, write, read again; the second reading has the same chapters,
    // items, names and units as the first. An input refused whole (cut short, damaged)
    // is an answer; what the writer gives is never refused.
    static bool probar(const QByteArray &bytes, qint64 *rechazados = nullptr) {
        PresupuestoCapitulado a;
        try {
            a = Bc3Parser::parsear(CodificacionBc3::decodificar(bytes), QStringLiteral("f"));
        } catch (const std::runtime_error &) {
            if (rechazados) ++*rechazados;
            return true;
        }
        const QString texto = Bc3Exporter::exportar(a);
        const PresupuestoCapitulado b = Bc3Parser::parsear(texto, QStringLiteral("g"));
        const auto titulo = [](const PresupuestoCapitulado &p) {
            return QString::fromStdString(p.titulo).simplified();
        };
        if (describir(a) == describir(b) && titulo(a) == titulo(b)) return true;
        qWarning().noquote() << "Entrada:" << bytes.toBase64() << "\nPrimera:" << describir(a)
                             << "\nSegunda:" << describir(b);
        return false;
    }

private Q_SLOTS:
    void cortesDeUnArchivoValido() {
        for (qsizetype n = 0; n <= kSemilla.size(); ++n) QVERIFY(probar(kSemilla.left(n)));
        // The whole file is read, not refused.
        QCOMPARE(Bc3Parser::parsear(CodificacionBc3::decodificar(kSemilla), QStringLiteral("f"))
                     .capitulos.size(),
                 size_t(3));
    }

    void entradasAlAzar() {
        const double segundos = qEnvironmentVariableIsSet("QUEXAL_FUZZ_BC3_SEGUNDOS")
                                    ? qEnvironmentVariable("QUEXAL_FUZZ_BC3_SEGUNDOS").toDouble()
                                    : 3.0;
        const quint64 semilla = qEnvironmentVariableIsSet("QUEXAL_FUZZ_BC3_SEMILLA")
                                    ? qEnvironmentVariable("QUEXAL_FUZZ_BC3_SEMILLA").toULongLong()
                                    : 20260215;
        Generador gen(semilla);
        QElapsedTimer reloj;
        reloj.start();
        qint64 casos = 0;
        qint64 rechazados = 0;
        while (reloj.elapsed() < qint64(segundos * 1000)) {
            for (int i = 0; i < 200; ++i, ++casos) QVERIFY(probar(gen.siguiente(), &rechazados));
        }
        qInfo().noquote() << "Semilla" << semilla << ":" << casos << "entradas en"
                          << reloj.elapsed() / 1000.0 << "s," << rechazados << "rechazadas";
    }
};

QTEST_GUILESS_MAIN(TestBc3Fuzz)
#include "test_bc3_fuzz.moc"
