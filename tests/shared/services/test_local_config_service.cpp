// The device's printer settings: per-company keys, removal of empty values, every write
// read back, and the print-station switch.

#include "shared/services/local_config_service.h"
#include "support/soporte.h"

#include <QDir>
#include <QTest>

using namespace qx;

namespace {

// Preferences that store something else than asked for one key (a full disk, another
// process writing at the same time).
class PreferenciasAlteradas : public PreferenciasMemoria {
public:
    QString claveAlterada;
    // An invalid QVariant, the default, makes the altered key read back as absent.
    QVariant valorAlterado;
    void escribir(const QString &clave, const QVariant &valor) override {
        // Only the chosen key is altered. Other keys are stored as asked, so a test can put old
        // values in place through the same object.
        PreferenciasMemoria::escribir(clave, clave == claveAlterada ? valorAlterado : valor);
    }
};

// A set where the printers, the drawer and the remote target all have values, so a key missing
// after a save was either removed or never reached.
ImpresorasLocales completas() {
    ImpresorasLocales v;
    v.ticketsTipo = "termica";
    v.ticketsNombre = "EPSON TM-T20";
    v.tpvCajon = true;
    v.comandaTipo = "termica";
    v.comandaNombre = "Cocina";
    v.docsTipo = "normal";
    v.docsNombre = "HP LaserJet";
    v.remotaModo = "remoto";
    v.remotaDestinoId = "disp-1";
    return v;
}

}  // namespace

// Each test owns its store and may build several services over it, since the settings live in the
// store and not in the service.
class TestLocalConfigService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void guardarYCargarEnArchivo() {
        // Through a real INI file, read by a second store: what the next start sees.
        const QString archivo = archivoPreferencias(qxtest::carpetaTemporal());
        {
            // The inner block destroys this store before the second one opens the file, so the
            // values must come from disk and not from memory.
            PreferenciasArchivo p(archivo);
            LocalConfigService(p, "emp-a").guardar(completas());
        }
        PreferenciasArchivo otra(archivo);
        const LocalPrinterConfig c = LocalConfigService(otra, "emp-a").cargar();
        // Optionals keep "no such key" apart from a saved value.
        QCOMPARE(c.ticketsTipo, std::optional<std::string>("termica"));
        QCOMPARE(c.ticketsNombre, std::optional<std::string>("EPSON TM-T20"));
        QCOMPARE(c.tpvCajon, std::optional<bool>(true));
        QCOMPARE(c.comandaNombre, std::optional<std::string>("Cocina"));
        QCOMPARE(c.docsTipo, std::optional<std::string>("normal"));
        QCOMPARE(c.docsNombre, std::optional<std::string>("HP LaserJet"));
        QCOMPARE(c.remotaModo, std::optional<std::string>("remoto"));
        QCOMPARE(c.remotaDestinoId, std::optional<std::string>("disp-1"));
        // A completed save also leaves this mark, with the company id at the end of the key like
        // the settings themselves.
        QCOMPARE(otra.leerBool(QStringLiteral("lc_migrado_emp-a")), std::optional<bool>(true));
    }

    void dosEmpresasSeparadas() {
        PreferenciasMemoria p;
        ImpresorasLocales a = completas();
        ImpresorasLocales b = completas();
        b.ticketsNombre = "Star TSP100";
        LocalConfigService(p, "emp-a").guardar(a);
        LocalConfigService(p, "emp-b").guardar(b);
        // Read after both saves: if the keys did not carry the company id, the second save would
        // have replaced this name with "Star TSP100".
        QCOMPARE(LocalConfigService(p, "emp-a").cargar().ticketsNombre,
                 std::optional<std::string>("EPSON TM-T20"));
        QCOMPARE(LocalConfigService(p, "emp-b").cargar().ticketsNombre,
                 std::optional<std::string>("Star TSP100"));
    }

    void vaciosYRemotosQuitanClaves() {
        PreferenciasMemoria p;
        LocalConfigService s(p, "emp");
        // A full save first, so the second one has keys to remove; merely skipping empty values
        // would leave the old ones in place.
        s.guardar(completas());
        ImpresorasLocales v = completas();
        // An empty text and an absent value are treated alike: both remove the key.
        v.ticketsNombre = "";
        v.docsNombre = std::nullopt;
        v.remotaModo = std::nullopt;
        v.remotaDestinoId = std::nullopt;
        s.guardar(v);
        const auto c = s.cargar();
        QCOMPARE(c.ticketsNombre, std::nullopt);
        QCOMPARE(c.docsNombre, std::nullopt);
        QCOMPARE(c.remotaModo, std::nullopt);
        QCOMPARE(c.remotaDestinoId, std::nullopt);
        // Looks in the store itself, because cargar alone could not show whether the key is gone
        // or holds an empty text.
        QVERIFY(!p.leer(QStringLiteral("lc_tickets_nombre_emp")));
        QCOMPARE(c.ticketsTipo, std::optional<std::string>("termica"));
    }

    void guardarModoRemota() {
        PreferenciasMemoria p;
        LocalConfigService s(p, "emp");
        s.guardar(completas());
        // Called without arguments it stores "local" and removes the destination id, leaving the
        // printers untouched.
        s.guardarModoRemota();
        const auto c = s.cargar();
        QCOMPARE(c.remotaModo, std::optional<std::string>("local"));
        QCOMPARE(c.remotaDestinoId, std::nullopt);
        QCOMPARE(c.ticketsNombre, std::optional<std::string>("EPSON TM-T20"));
        QCOMPARE(s.leerModoRemota(), std::optional<std::string>("local"));
    }

    void empresaVacia() {
        PreferenciasMemoria p;
        // This is the key an empty company id would produce. A service that built keys without
        // checking the id would find "termica" here.
        p.escribir(QStringLiteral("lc_tickets_tipo_"), QStringLiteral("termica"));
        LocalConfigService s(p, "");
        // With an empty company id, reads answer "nothing saved" while both kinds of save throw.
        QCOMPARE(s.cargar(), LocalPrinterConfig{});
        QCOMPARE(s.leerModoRemota(), std::nullopt);
        QCOMPARE(s.leerRemotaDestinoId(), std::nullopt);
        try {
            s.guardar(completas());
            QFAIL("guardar con empresa vacía");
        } catch (const ErrorEstado &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("LocalConfigService: empresaId vacío"));
        }
        QVERIFY_THROWS_EXCEPTION(ErrorEstado, s.guardarModoRemota());
        // Only the key planted above remains, so the refused saves threw before writing anything.
        QCOMPARE(p.valores().size(), size_t(1));
    }

    void escrituraQueNoSeVerifica_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QVariant>("alterado");
        QTest::addColumn<QString>("mensaje");
        // guardar asks for "Cocina", the store keeps "Barra", and the read after the write
        // notices; the message quotes both.
        QTest::newRow("texto")
            << QStringLiteral("lc_comanda_nombre_emp") << QVariant(QStringLiteral("Barra"))
            << QStringLiteral("LocalConfigService: fallo al verificar \"lc_comanda_nombre_emp\" "
                              "(guardado: \"Cocina\", leído: \"Barra\")");
        // The store keeps an invalid value for the drawer flag, so the read finds none. The
        // message prints booleans and null without quotes.
        QTest::newRow("cajón") << QStringLiteral("lc_tpv_cajon_emp") << QVariant()
                               << QStringLiteral(
                                      "LocalConfigService: fallo al verificar \"lc_tpv_cajon_emp\" "
                                      "(guardado: true, leído: null)");
    }
    void escrituraQueNoSeVerifica() {
        QFETCH(QString, clave);
        QFETCH(QVariant, alterado);
        QFETCH(QString, mensaje);
        PreferenciasAlteradas p;
        // Planted before the alteration is switched on. This key is written after both altered
        // ones, so its old value later shows where guardar stopped.
        p.escribir(QStringLiteral("lc_docs_nombre_emp"), QStringLiteral("Antigua"));
        p.claveAlterada = clave;
        p.valorAlterado = alterado;
        LocalConfigService s(p, "emp");
        try {
            s.guardar(completas());
            QFAIL("la escritura alterada debía fallar");
        } catch (const ErrorEstado &e) {
            QCOMPARE(QString::fromUtf8(e.what()), mensaje);
        }
        // The sequence stopped there: later keys keep their old values.
        QCOMPARE(p.leerTexto(QStringLiteral("lc_docs_nombre_emp")),
                 std::optional<std::string>("Antigua"));
        // The mark is absent after a save that broke off, so its presence means the sequence got
        // past the altered key.
        QVERIFY(!p.leer(QStringLiteral("lc_migrado_emp")));
    }

    void modoRemotaQueNoSeVerifica() {
        PreferenciasAlteradas p;
        p.claveAlterada = QStringLiteral("lc_remota_modo_emp");
        // The call below asks for "local" but the store keeps "remoto", which is what the
        // verification must catch.
        p.valorAlterado = QStringLiteral("remoto");
        p.escribir(QStringLiteral("lc_remota_destino_id_emp"), QStringLiteral("d"));
        try {
            LocalConfigService(p, "emp").guardarModoRemota();
            QFAIL("debía fallar");
        } catch (const ErrorEstado &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral(
                         "LocalConfigService: fallo al verificar modo remota (guardado: \"local\", "
                         "leído: \"remoto\")"));
        }
        // The mode is verified before the destination is removed, so a failed change of mode does
        // not lose the destination.
        QVERIFY(p.leer(QStringLiteral("lc_remota_destino_id_emp")));
    }
};

QTEST_GUILESS_MAIN(TestLocalConfigService)
#include "test_local_config_service.moc"
