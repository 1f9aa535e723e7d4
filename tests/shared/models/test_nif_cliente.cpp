// The Spanish tax-number check against numbers whose control characters this test
// computes itself: every DNI letter, NIE prefixes, K/L/M personal numbers and every CIF
// entity letter with the control kind the tax office requires of it (digit, letter or
// either; always a letter for non-residents), each with wrong controls beside the right
// ones. And the canonical form tax numbers are stored and compared in, and a client read
// from its row.

#include "core/util/json_lectura.h"
#include "shared/models/cliente.h"

#include <QTimeZone>

#include <QTest>

using qx::Cliente;

namespace {

const QString kLetrasDni = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
const QString kLetrasCif = QStringLiteral("JABCDEFGHI");

QChar letraDni(qint64 numero) { return kLetrasDni.at(int(numero % 23)); }

// The control value of a CIF's seven digits: the even places summed, the odd ones doubled
// with their digits summed, and 10 minus the last digit of the total.
int controlCif(const QString &siete) {
    int pares = 0, impares = 0;
    for (int i = 0; i < 7; ++i) {
        const int d = siete.at(i).digitValue();
        if (i % 2 == 1) {
            pares += d;
        } else {
            impares += (2 * d) / 10 + (2 * d) % 10;
        }
    }
    return (10 - (pares + impares) % 10) % 10;
}

QChar otraLetraDni(QChar buena) {
    return kLetrasDni.at((kLetrasDni.indexOf(buena) + 1) % kLetrasDni.size());
}

}  // namespace

class TestNifCliente : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validarNif_data() {
        QTest::addColumn<QString>("nif");
        QTest::addColumn<bool>("valido");

        // Every DNI letter: a number for each remainder modulo 23.
        for (int resto = 0; resto < 23; ++resto) {
            const qint64 n = 40000000 + 23 * 1234 + resto;
            const QString num = QString::number(n);
            const QChar l = letraDni(n);
            QTest::addRow("dni %s%c", qPrintable(num), l.toLatin1()) << num + l << true;
            QTest::addRow("dni %s%c minúscula", qPrintable(num), l.toLatin1())
                << num + l.toLower() << true;
            QTest::addRow("dni %s letra ajena", qPrintable(num)) << num + otraLetraDni(l) << false;
        }
        QTest::newRow("dni con ceros") << QStringLiteral("00012345") + letraDni(12345) << true;
        QTest::newRow("dni siete cifras") << QStringLiteral("1234567") + letraDni(1234567) << false;
        QTest::newRow("dni con dígito de control") << "123456789" << false;
        for (const char *letra : {"I", "Ñ", "O", "U"})
            QTest::addRow("dni con letra %s", letra)
                << QStringLiteral("12345678") + QString::fromUtf8(letra) << false;

        // NIE: X, Y and Z read as 0, 1 and 2 in front of the seven digits.
        const QString siete = QStringLiteral("7654321");
        for (int i = 0; i < 3; ++i) {
            const QChar p = QChar('X' + i);
            const QChar l = letraDni((QString::number(i) + siete).toLongLong());
            QTest::addRow("nie %c", p.toLatin1()) << p + siete + l << true;
            QTest::addRow("nie %c letra ajena", p.toLatin1())
                << p + siete + otraLetraDni(l) << false;
            QTest::addRow("nie %c con guiones", p.toLatin1())
                << QString(p).toLower() + QStringLiteral("-") + siete + QStringLiteral("-") + l
                << true;
        }
        QTest::newRow("nie W") << QStringLiteral("W") + siete + letraDni(7654321) << false;

        // K, L and M: the DNI letter of their seven digits.
        for (const char *p : {"K", "L", "M"}) {
            const QChar l = letraDni(7654321);
            QTest::addRow("%s", p) << QString::fromLatin1(p) + siete + l << true;
            QTest::addRow("%s letra ajena", p)
                << QString::fromLatin1(p) + siete + otraLetraDni(l) << false;
        }

        // CIF: the control kind of each entity letter, on two sets of digits.
        struct Tipo {
            const char *letras;
            bool digito, letra;
        };
        const Tipo tipos[] = {
            {"ABEH", true, false}, {"NPQRSW", false, true}, {"CDFGJUV", true, true}};
        for (const QString &digitos : {QStringLiteral("2815874"), QStringLiteral("4639021")}) {
            const int c = controlCif(digitos);
            const QChar comoDigito = QChar('0' + c);
            const QChar comoLetra = kLetrasCif.at(c);
            const QChar digitoMalo = QChar('0' + (c + 1) % 10);
            const QChar letraMala = kLetrasCif.at((c + 1) % 10);
            for (const Tipo &t : tipos)
                for (const char *l = t.letras; *l; ++l) {
                    const QString base = QChar(*l) + digitos;
                    const QByteArray cifras = digitos.toLatin1();
                    const char *d = cifras.constData();
                    QTest::addRow("cif %c%s dígito", *l, d) << base + comoDigito << t.digito;
                    QTest::addRow("cif %c%s letra", *l, d) << base + comoLetra << t.letra;
                    QTest::addRow("cif %c%s dígito malo", *l, d) << base + digitoMalo << false;
                    QTest::addRow("cif %c%s letra mala", *l, d) << base + letraMala << false;
                }
        }
        // Non-residents ("00" after the letter) always carry a letter.
        const QString noResidente = QStringLiteral("0012345");
        const int c = controlCif(noResidente);
        QTest::newRow("no residente letra")
            << QStringLiteral("G") + noResidente + kLetrasCif.at(c) << true;
        QTest::newRow("no residente dígito")
            << QStringLiteral("G") + noResidente + QChar('0' + c) << false;
        for (const char *l : {"I", "O", "T", "Ñ"})
            QTest::addRow("cif letra inicial %s", l)
                << QString::fromUtf8(l) + QStringLiteral("28158740") << false;

        // Shapes.
        QTest::newRow("vacío") << "" << true;
        QTest::newRow("blancos") << "   " << false;
        QTest::newRow("guiones") << "--" << false;
        QTest::newRow("corto") << "1234" << false;
        QTest::newRow("largo") << QStringLiteral("123456789") + letraDni(123456789) << false;
        QTest::newRow("barra") << QStringLiteral("12345678/") + letraDni(12345678) << false;
    }
    void validarNif() {
        QFETCH(QString, nif);
        QFETCH(bool, valido);
        QCOMPARE(Cliente::validarNif(nif.toStdString()), valido);
    }

    void canonico_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("canonico");
        QTest::newRow("guion y blanco") << "b-1234567 8"
                                        << "B12345678";
        QTest::newRow("puntos") << " 12.345.678-z\t"
                                << "12345678Z";
        QTest::newRow("ya canónico") << "X7654321L"
                                     << "X7654321L";
        QTest::newRow("solo separadores") << " - . "
                                          << "";
        // Letters outside ASCII are put in upper case too, and a no-break space goes.
        QTest::newRow("fuera de ASCII") << "x-1234567ñ\u00a0"
                                        << "X1234567Ñ";
    }
    void canonico() {
        QFETCH(QString, tecleado);
        QFETCH(QString, canonico);
        QCOMPARE(QString::fromStdString(Cliente::nifCanonico(tecleado.toStdString())), canonico);
    }

    // A malformed `clientes` row is refused with the readers' own error (naming the field
    // at fault), never the JSON library's; a good one keeps its columns.
    void filaMal_data() {
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("clave");
        QTest::newRow("lista") << R"([{"id": "c1"}])"
                               << "";
        QTest::newRow("texto") << R"("c1")"
                               << "";
        QTest::newRow("nula") << "null"
                              << "";
        QTest::newRow("sin id") << R"({"nombre": "Ana"})"
                                << "id";
        QTest::newRow("proveedor texto") << R"({"id": "c1", "es_proveedor": "sí"})"
                                         << "esProveedor";
        QTest::newRow("campos lista") << R"({"id": "c1", "custom_fields": []})"
                                      << "camposExtra";
        QTest::newRow("teléfono número") << R"({"id": "c1", "telefono1": 600})"
                                         << "telefono";
    }
    void filaMal() {
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        const qx::Json j = qx::Json::parse(fila.toStdString());
        try {
            Cliente::fromRow(j);
            QFAIL("se esperaba un error");
        } catch (const qx::ErrorTipo &e) {
            QCOMPARE(QString::fromStdString(e.clave()), clave);
        }
    }
    void filaBuena() {
        const Cliente c = Cliente::fromRow(qx::Json::parse(
            R"({"id": "c1", "nombre": "Ana", "nombre_comercial": "Bar Ana", "telefono1": "600",
                "es_proveedor": null, "activo": false, "custom_fields": {"a": 1},
                "created_at": "2024-03-15T10:00:00Z"})"));
        QCOMPARE(c.id, std::string("c1"));
        QCOMPARE(c.nombreMostrar(), std::string("Bar Ana"));
        QCOMPARE(c.telefono.value(), std::string("600"));
        QVERIFY(!c.esProveedor && !c.activo);
        QCOMPARE(c.camposExtra.at("a").get<int>(), 1);
        QCOMPARE(c.fechaAlta.toUTC(),
                 QDateTime(QDate(2024, 3, 15), QTime(10, 0), QTimeZone::utc()));
    }
};

QTEST_GUILESS_MAIN(TestNifCliente)
#include "test_nif_cliente.moc"
