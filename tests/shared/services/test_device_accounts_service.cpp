// The accounts a computer remembers: the list's JSON and its reading rules, saving,
// replacing, refreshing and forgetting accounts, and the encrypted passwords and PINs,
// checked both ways against the openssl command line.

#include "core/util/aleatorio.h"
#include "core/util/hash.h"
#include "shared/services/device_accounts_service.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace qx;

namespace {

// Key names taken from the service's own constants, so the tests can read and spoil the stored
// list and device key without going through the service.
const QString kLista = QString::fromLatin1(DeviceAccountsService::kCuentas);
const QString kClave = QString::fromLatin1(DeviceAccountsService::kClave);

// JSON written with ` for its quotes, so that the texts stay readable here.
QString j(const char *t) { return QString::fromUtf8(t).replace('`', '"'); }

// An absent key gives "<ninguno>" while a stored empty text gives "", and the tests need that
// difference: an empty password is stored as "", a forgotten one leaves no key at all.
QString texto(const PreferenciasMemoria &p, const QString &clave) {
    auto it = p.valores().find(clave);
    return it == p.valores().end() ? QStringLiteral("<ninguno>") : it->second.toString();
}

CuentaGuardada cuenta(std::string email, std::string nombre,
                      RolDispositivo rol = RolDispositivo::tpv,
                      std::optional<std::string> logo = std::nullopt) {
    CuentaGuardada c;
    c.email = std::move(email);
    c.empresaId = "emp-" + c.email;
    c.nombreEmpresa = std::move(nombre);
    c.logoUrl = std::move(logo);
    c.rol = rol;
    return c;
}

// Keeps the order of the list, so a comparison against it checks each account's position as well
// as its presence.
QStringList correos(const std::vector<CuentaGuardada> &cs) {
    QStringList r;
    for (const auto &c : cs) r << QString::fromStdString(c.email);
    return r;
}

// Runs `openssl enc -aes-256-cbc` over `entrada`; decrypts when `descifrar`.
QByteArray openssl(bool descifrar, const QByteArray &clave, const QByteArray &vector,
                   const QByteArray &entrada) {
    // With -K and -iv, openssl takes the raw key and vector in hexadecimal and derives nothing
    // from a passphrase. -base64 with -A means one unbroken Base64 line, on the output when
    // encrypting and on the input when decrypting.
    QStringList args{"enc",     "-aes-256-cbc",
                     "-K",      QString::fromLatin1(clave.toHex()),
                     "-iv",     QString::fromLatin1(vector.toHex()),
                     "-base64", "-A"};
    if (descifrar) args << "-d";
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    // Both failure texts begin with '<', a character Base64 does not use, so callers can tell a
    // failed run from a ciphertext by its first character.
    if (!p.waitForStarted()) return "<sin openssl>";
    p.write(entrada);
    // openssl reads its input until it ends; without closing the channel it would keep waiting,
    // and waitForFinished would only return at its timeout.
    p.closeWriteChannel();
    p.waitForFinished();
    if (p.exitCode() != 0) return "<error> " + p.readAllStandardError();
    return p.readAllStandardOutput();
}

}  // namespace

// Each slot is one test, and a slot ending in _data fills the rows for the test of the same name.
// The preferences and the service are built inside each test, so nothing stored passes from one
// row or test to the next.
class TestDeviceAccountsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- the list ------------------------------------------------------------------

    void lecturaDeLista_data() {
        // The optional separates two starting points: no value means that the key is never
        // written, an empty text means that it is written with nothing in it.
        QTest::addColumn<std::optional<QString>>("guardado");
        QTest::addColumn<QStringList>("esperado");  // "email|empresaId|nombre|logo|rol"
        // Left without its closing brace on purpose, so that each row can add its own role and
        // logo before closing the object.
        const QString ana = j("{`email`:`ana@bar.es`,`empresaId`:`e1`,`nombreEmpresa`:`Bar Ana`");
        QTest::newRow("sin clave") << std::optional<QString>() << QStringList{};
        QTest::newRow("texto vacío") << std::optional<QString>("") << QStringList{};
        QTest::newRow("no es JSON") << std::optional<QString>("[{") << QStringList{};
        QTest::newRow("objeto, no lista")
            << std::optional<QString>(ana + j(",`rol`:`tpv`}")) << QStringList{};
        // The first element is valid and still an empty list is expected: one bad element discards
        // the good ones too, rather than being skipped.
        QTest::newRow("elemento que no es objeto")
            << std::optional<QString>("[" + ana + j(",`rol`:`tpv`},`x`]")) << QStringList{};
        QTest::newRow("un elemento sin nombreEmpresa invalida toda la lista")
            << std::optional<QString>("[" + ana +
                                      j(",`rol`:`tpv`},{`email`:`b@b.es`,`empresaId`:`e2`}]"))
            << QStringList{};
        // The number 7 is not turned into the text "7"; a field of the wrong type counts as an
        // invalid element.
        QTest::newRow("empresaId numérico")
            << std::optional<QString>(j("[{`email`:`a`,`empresaId`:7,`nombreEmpresa`:`A`}]"))
            << QStringList{};
        // Only exact role names count: an unknown `caja`, a missing role, a null and an upper-case
        // `TPV` all read as gestion, without rejecting the element. A null logo reads the same as
        // an absent one, and an empty empresaId is accepted because only its type matters.
        QTest::newRow("roles y logos")
            << std::optional<QString>(
                   "[" + ana + j(",`rol`:`comandero`,`logoUrl`:null},") +
                   j("{`email`:`b@b.es`,`empresaId`:``,`nombreEmpresa`:`B`,`rol`:`caja`,") +
                   j("`logoUrl`:`https://x.es/l.png`},") +
                   j("{`email`:`c@c.es`,`empresaId`:`e3`,`nombreEmpresa`:`C`},") +
                   j("{`email`:`d@d.es`,`empresaId`:`e4`,`nombreEmpresa`:`D`,`rol`:null},") +
                   j("{`email`:`e@e.es`,`empresaId`:`e5`,`nombreEmpresa`:`E`,`rol`:`TPV`},") +
                   j("{`email`:`f@f.es`,`empresaId`:`e6`,`nombreEmpresa`:`F`,`rol`:`tpv`}]"))
            << QStringList{"ana@bar.es|e1|Bar Ana|-|comandero",
                           "b@b.es||B|https://x.es/l.png|gestion",
                           "c@c.es|e3|C|-|gestion",
                           "d@d.es|e4|D|-|gestion",
                           "e@e.es|e5|E|-|gestion",
                           "f@f.es|e6|F|-|tpv"};
    }
    void lecturaDeLista() {
        QFETCH(std::optional<QString>, guardado);
        QFETCH(QStringList, esperado);
        PreferenciasMemoria prefs;
        if (guardado) prefs.escribir(kLista, *guardado);
        DeviceAccountsService s(prefs);
        QStringList leido;
        for (const auto &c : qxtest::esperar(s.getCuentas()))
            leido << QString::fromStdString(c.email + "|" + c.empresaId + "|" + c.nombreEmpresa +
                                            "|" + c.logoUrl.value_or("-") + "|" +
                                            std::string(nombreRolDispositivo(c.rol)));
        QCOMPARE(leido, esperado);
        // Reading never rewrites what is stored.
        if (guardado) QCOMPARE(texto(prefs, kLista), *guardado);
    }

    void escrituraDeLista() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(
            cuenta("ana@bar.es", "Cafetería Ñandú", RolDispositivo::comandero), "x"));
        // The quotes inside the name exercise JSON escaping. In the expected text a backslash
        // followed by ` becomes \" once j has replaced the backquote.
        qxtest::esperar(s.guardarCuenta(cuenta("luis@taller.es", "Taller \"Luis\"",
                                               RolDispositivo::gestion, "https://l.es/logo.png"),
                                        "y"));
        // Compact, keys in order, no logo key without a logo, non-ASCII as it is.
        QCOMPARE(texto(prefs, kLista),
                 j("[{`email`:`ana@bar.es`,`empresaId`:`emp-ana@bar.es`,"
                   "`nombreEmpresa`:`Cafetería Ñandú`,`rol`:`comandero`},"
                   "{`email`:`luis@taller.es`,`empresaId`:`emp-luis@taller.es`,"
                   "`nombreEmpresa`:`Taller \\`Luis\\``,`logoUrl`:`https://l.es/logo.png`,"
                   "`rol`:`gestion`}]"));
        const auto leidas = qxtest::esperar(s.getCuentas());
        QCOMPARE(leidas.size(), size_t(2));
        QCOMPARE(leidas[0], cuenta("ana@bar.es", "Cafetería Ñandú", RolDispositivo::comandero));
        QCOMPARE(leidas[1], cuenta("luis@taller.es", "Taller \"Luis\"", RolDispositivo::gestion,
                                   "https://l.es/logo.png"));
    }

    void guardarReemplazaYMueveAlFinal() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "primera"));
        qxtest::esperar(s.guardarCuenta(cuenta("Ana@bar.es", "Bar Ana (2)"), "mayúscula"));
        qxtest::esperar(s.guardarCuenta(cuenta("luis@taller.es", "Taller"), "luis"));
        // The two spellings get different PINs, so that if they shared one entry, the second save
        // would overwrite the first and the checks below would fail.
        qxtest::esperar(s.guardarPin("ana@bar.es", "1111"));
        qxtest::esperar(s.guardarPin("Ana@bar.es", "2222"));
        // The list is ana, Ana, luis at this point. Saving ana again takes out the first entry and
        // appends the new one, which leaves Ana, luis, ana.
        qxtest::esperar(
            s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana", RolDispositivo::gestion), "segunda"));
        const auto cs = qxtest::esperar(s.getCuentas());
        // Letter case makes another account; the same e-mail again goes to the end.
        QCOMPARE(correos(cs), (QStringList{"Ana@bar.es", "luis@taller.es", "ana@bar.es"}));
        QCOMPARE(cs.back().rol, RolDispositivo::gestion);
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")),
                 std::optional<std::string>("segunda"));
        QCOMPARE(qxtest::esperar(s.getPassword("Ana@bar.es")),
                 std::optional<std::string>("mayúscula"));
        // Saving the account again does not touch its PIN.
        QVERIFY(qxtest::esperar(s.verificarPin("ana@bar.es", "1111")));
        QVERIFY(!qxtest::esperar(s.verificarPin("ana@bar.es", "2222")));
        QVERIFY(qxtest::esperar(s.verificarPin("Ana@bar.es", "2222")));
    }

    // An unreadable list reads as empty, so saving does not fail on it: it writes a new list
    // holding just the account being saved.
    void listaIlegibleSeSustituyeAlGuardar() {
        PreferenciasMemoria prefs;
        prefs.escribir(kLista, QStringLiteral("no es json"));
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "x"));
        QCOMPARE(correos(qxtest::esperar(s.getCuentas())), QStringList{"ana@bar.es"});
    }

    // Unlike guardarCuenta, which moves the account to the end, actualizarMeta changes the entry
    // where it stands. With ana first and luis second, the order must be the same after the
    // update.
    void actualizarMetaConservaElSitio() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(
            cuenta("ana@bar.es", "Bar Ana", RolDispositivo::tpv, "https://a.es/viejo.png"), "pw"));
        qxtest::esperar(s.guardarCuenta(cuenta("luis@taller.es", "Taller"), "pw2"));
        qxtest::esperar(s.guardarPin("ana@bar.es", "4321"));
        // The update starts from the account as it was read, so the company id and role that
        // copyWith does not receive can be compared with their earlier values.
        const auto antes = qxtest::esperar(s.getCuentas());
        // A settings record without a logo keeps the old one; a new logo replaces it.
        qxtest::esperar(s.actualizarMeta(antes[0].copyWith("Bar Ana Nuevo")));
        auto cs = qxtest::esperar(s.getCuentas());
        QCOMPARE(correos(cs), (QStringList{"ana@bar.es", "luis@taller.es"}));
        QCOMPARE(cs[0].nombreEmpresa, std::string("Bar Ana Nuevo"));
        QCOMPARE(cs[0].logoUrl, std::optional<std::string>("https://a.es/viejo.png"));
        QCOMPARE(cs[0].rol, RolDispositivo::tpv);
        QCOMPARE(cs[0].empresaId, antes[0].empresaId);
        qxtest::esperar(s.actualizarMeta(cs[0].copyWith("Bar Ana", "https://a.es/nuevo.png")));
        cs = qxtest::esperar(s.getCuentas());
        QCOMPARE(cs[0].logoUrl, std::optional<std::string>("https://a.es/nuevo.png"));
        // An unknown e-mail changes nothing; password and PIN were never touched.
        const QString lista = texto(prefs, kLista);
        qxtest::esperar(s.actualizarMeta(cuenta("otro@x.es", "Otro")));
        // Comparing the raw text also catches an account added at the end or a change in the way
        // the list is written, not just a wrong e-mail.
        QCOMPARE(texto(prefs, kLista), lista);
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")), std::optional<std::string>("pw"));
        QVERIFY(qxtest::esperar(s.verificarPin("ana@bar.es", "4321")));
    }

    void eliminarCuenta() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "pw"));
        qxtest::esperar(s.guardarPin("ana@bar.es", "1234"));
        qxtest::esperar(s.guardarCuenta(cuenta("luis@taller.es", "Taller"), "pw2"));
        qxtest::esperar(s.guardarPin("luis@taller.es", "9999"));
        // The device key is noted before the removal because it has to outlive it: luis's password
        // and PIN are encrypted with the same key and would become unreadable if it went with
        // ana's account.
        const QString clave = texto(prefs, kClave);
        qxtest::esperar(s.eliminarCuenta("ana@bar.es"));
        QCOMPARE(correos(qxtest::esperar(s.getCuentas())), QStringList{"luis@taller.es"});
        QCOMPARE(texto(prefs, "qx_pwd_ana@bar.es"), QStringLiteral("<ninguno>"));
        QCOMPARE(texto(prefs, "qx_pin_ana@bar.es"), QStringLiteral("<ninguno>"));
        QCOMPARE(texto(prefs, kClave), clave);
        QVERIFY(qxtest::esperar(s.verificarPin("luis@taller.es", "9999")));
        // An e-mail that is not in the list: the list stays, its stray keys go.
        prefs.escribir(QStringLiteral("qx_pwd_suelto@x.es"), QStringLiteral("a.b"));
        // The stray value "a.b" could not be decrypted, which does not matter here: removal goes
        // by the name of the key and never needs to open the value.
        const QString lista = texto(prefs, kLista);
        qxtest::esperar(s.eliminarCuenta("suelto@x.es"));
        QCOMPARE(texto(prefs, kLista), lista);
        QCOMPARE(texto(prefs, "qx_pwd_suelto@x.es"), QStringLiteral("<ninguno>"));
    }

    // --- the quick-access PIN's limit ----------------------------------------------------

    // What is kept of the wrong PINs, read back at a later time: a count that cannot be
    // read locks the PIN; a wait beyond what its count imposes (the clock put back) is cut
    // to that.
    void estadoDelPin_data() {
        // `guardado` is the raw stored record; the other three columns are what estadoPin must
        // report at 12:00:00 UTC on 2025-01-01, with the wait in seconds.
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<int>("fallos");
        QTest::addColumn<int>("espera");
        QTest::addColumn<bool>("bloqueado");
        const QString t = QStringLiteral("{`fallos`:%1,`hasta`:`%2`}").replace('`', '"');
        QTest::newRow("nada guardado") << QString() << 0 << 0 << false;
        // The wait ends at 12:00:20 and the record is read at 12:00:00, so 20 seconds remain.
        QTest::newRow("espera en curso")
            << t.arg(4).arg("2025-01-01T12:00:20.000Z") << 4 << 20 << false;
        // The end of the wait is a minute in the past, so no wait is left, but the five failures
        // still count: time alone does not clear them.
        QTest::newRow("espera cumplida")
            << t.arg(5).arg("2025-01-01T11:59:00.000Z") << 5 << 0 << false;
        // The stored end is a full day ahead, which taken literally would mean 86400 seconds. Four
        // failures impose 30, so 30 is what is reported.
        QTest::newRow("reloj atrasado")
            << t.arg(4).arg("2025-01-02T12:00:00.000Z") << 4 << 30 << false;
        // Eight failures lock the PIN whatever the date says: the stored time is two hours past
        // and the lock still holds, with no wait to report.
        QTest::newRow("bloqueado") << t.arg(8).arg("2025-01-01T10:00:00.000Z") << 8 << 0 << true;
        // This row and the two below it read as eight failures rather than zero, so a damaged
        // record cannot hand out fresh attempts. Broken JSON, a negative count and a missing date
        // are all treated alike.
        QTest::newRow("ilegible") << QStringLiteral("{fallos") << 8 << 0 << true;
        QTest::newRow("cuenta negativa")
            << t.arg(-1).arg("2025-01-01T12:00:20.000Z") << 8 << 0 << true;
        QTest::newRow("sin fecha") << QStringLiteral("{\"fallos\":2}") << 8 << 0 << true;
    }
    void estadoDelPin() {
        QFETCH(QString, guardado);
        QFETCH(int, fallos);
        QFETCH(int, espera);
        QFETCH(bool, bloqueado);
        // The record is written only when there is one, so the first row checks an absent key and
        // not an empty text.
        PreferenciasMemoria prefs;
        if (!guardado.isEmpty())
            prefs.escribir(QStringLiteral("qx_intentos_pin_ana@bar.es"), guardado);
        DeviceAccountsService s(prefs);
        // The time is an argument, so the result does not depend on the computer's clock. It is in
        // UTC to match the Z of the stored dates.
        const auto e =
            s.estadoPin("ana@bar.es", QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));
        QCOMPARE(e.fallos, fallos);
        QCOMPARE(e.esperaSeg, espera);
        QCOMPARE(e.bloqueado, bloqueado);
    }

    // The count lives in the preferences (a new start, a new service, finds it), and only
    // the right PIN outside a wait, a new PIN or the full password ends it.
    void cuentaDeFallosPersistente() {
        using R = DeviceAccountsService::ResultadoPin;
        PreferenciasMemoria prefs;
        // Every attempt below is dated relative to this instant, so waits of seconds and locks of
        // days are tested without any real waiting.
        const QDateTime t0(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC);
        {
            DeviceAccountsService s(prefs);
            qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "pw"));
            qxtest::esperar(s.guardarPin("ana@bar.es", "1234"));
            // All three attempts carry the same time and each one answers Incorrecto, not Espera:
            // the first three failures impose no wait. The fourth, still at that time, is the
            // first to impose one, of 30 seconds.
            for (const char *pin : {"0000", "1111", "2222"})
                QCOMPARE(qxtest::esperar(s.comprobarPin("ana@bar.es", pin, t0)).resultado,
                         R::Incorrecto);
            const auto cuarto = qxtest::esperar(s.comprobarPin("ana@bar.es", "3333", t0));
            QCOMPARE(cuarto.resultado, R::Incorrecto);
            QCOMPARE(cuarto.esperaSeg, 30);
        }
        // A second service over the same preferences stands for a restart; it can know of the four
        // failures only from what was stored.
        DeviceAccountsService otro(prefs);
        // Even the right PIN is turned away during a wait: 10 of the 30 seconds have passed, so 20
        // remain. The attempt is not added to the count, which stays at 4.
        const auto enEspera =
            qxtest::esperar(otro.comprobarPin("ana@bar.es", "1234", t0.addSecs(10)));
        QCOMPARE(enEspera.resultado, R::Espera);
        QCOMPARE(enEspera.esperaSeg, 20);
        QCOMPARE(otro.estadoPin("ana@bar.es", t0).fallos, 4);
        // At exactly 30 seconds the wait is over, so the limit itself is already outside it. The
        // right PIN then deletes the whole record instead of writing a zero.
        QCOMPARE(qxtest::esperar(otro.comprobarPin("ana@bar.es", "1234", t0.addSecs(30))).resultado,
                 R::Correcto);
        QCOMPARE(texto(prefs, "qx_intentos_pin_ana@bar.es"), QStringLiteral("<ninguno>"));
        // Locked: the password is forgotten; the full password brings it back.
        for (int i = 0; i < DeviceAccountsService::kFallosBloqueo; ++i)
            qxtest::esperar(otro.comprobarPin("ana@bar.es", "9999", t0.addSecs(3600 * (i + 1))));
        // The attempts above are an hour apart so that each falls outside the previous wait and is
        // counted; one made during a wait would add nothing. Thirty days later the PIN is still
        // locked, so no amount of time lifts it.
        QVERIFY(otro.estadoPin("ana@bar.es", t0.addDays(30)).bloqueado);
        QCOMPARE(qxtest::esperar(otro.comprobarPin("ana@bar.es", "1234", t0.addDays(30))).resultado,
                 R::Bloqueado);
        QCOMPARE(texto(prefs, "qx_pwd_ana@bar.es"), QStringLiteral("<ninguno>"));
        // Unlocking stores the password again, since the lock had deleted it. The PIN was not
        // deleted, so 1234 works afterwards without being set again.
        qxtest::esperar(otro.desbloquearPin("ana@bar.es", "pw"));
        QCOMPARE(qxtest::esperar(otro.getPassword("ana@bar.es")), std::optional<std::string>("pw"));
        QCOMPARE(qxtest::esperar(otro.comprobarPin("ana@bar.es", "1234", t0.addDays(30))).resultado,
                 R::Correcto);
    }

    // --- encrypted values ------------------------------------------------------------

    void pinCifradoConVectorNuevo() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarPin("ana@bar.es", "0420"));
        const QString primero = texto(prefs, "qx_pin_ana@bar.es");
        qxtest::esperar(s.guardarPin("ana@bar.es", "0420"));
        const QString segundo = texto(prefs, "qx_pin_ana@bar.es");
        // 49 characters are 24 + 1 + 24: the 16-byte vector in Base64, a dot, and the four-digit
        // PIN padded to one 16-byte block, also in Base64.
        QCOMPARE(primero.size(), 49);
        QCOMPARE(segundo.size(), 49);
        QCOMPARE(primero.indexOf('.'), 24);
        // The same PIN saved twice must give different texts, and the next check shows that the
        // vector is what changed. With a fixed vector, equal PINs would be stored as equal values.
        QVERIFY(primero != segundo);
        QVERIFY(primero.left(24) != segundo.left(24));
        // Both decrypt to the PIN with the one device key (44 Base64 characters, 32 bytes).
        QCOMPARE(texto(prefs, kClave).size(), 44);
        QCOMPARE(deBase64(texto(prefs, kClave))->size(), 32);
        // The second save overwrote the first value, so each is put back in turn. Both open
        // because every value carries its own vector and the key is the same.
        for (const QString &v : {primero, segundo}) {
            prefs.escribir(QStringLiteral("qx_pin_ana@bar.es"), v);
            QVERIFY(qxtest::esperar(s.verificarPin("ana@bar.es", "0420")));
            // A prefix of the PIN and a PIN that differs only in its last digit must both fail:
            // the whole text is compared, leading zero included.
            QVERIFY(!qxtest::esperar(s.verificarPin("ana@bar.es", "042")));
            QVERIFY(!qxtest::esperar(s.verificarPin("ana@bar.es", "0421")));
        }
    }

    // The padding always adds between 1 and 16 bytes to reach a multiple of 16: 4 bytes become 16,
    // 15 become 16, and 16 become 32 because a full block still needs padding.
    void formatoCompatibleConOpenssl_data() {
        QTest::addColumn<QString>("claro");
        QTest::addColumn<int>("bytesCifrados");
        QTest::newRow("PIN") << "1234" << 16;
        QTest::newRow("15 bytes") << "contraseña1234" << 16;  // ñ takes two bytes
        QTest::newRow("16 bytes: un bloque entero de relleno") << "0123456789abcdef" << 32;
        // 41 bytes in UTF-8, as the five accented vowels take two each, so 48 once padded. The
        // spaces at both ends must come back too, which rules out any trimming.
        QTest::newRow("espacios y acentos") << " Clave con espacios y tildes: áéíóú " << 48;
    }
    void formatoCompatibleConOpenssl() {
        QFETCH(QString, claro);
        QFETCH(int, bytesCifrados);
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        const std::string textoClaro = claro.toStdString();
        // Ours, read by the command line with the stored key.
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), textoClaro));
        const QString valor = texto(prefs, "qx_pwd_ana@bar.es");
        // Base64 has no dot, so the separator cannot appear inside either part and a well-formed
        // value splits into exactly two.
        const QStringList partes = valor.split('.');
        QCOMPARE(partes.size(), 2);
        const QByteArray clave = *deBase64(texto(prefs, kClave));
        const QByteArray vector = *deBase64(partes[0]);
        QCOMPARE(vector.size(), 16);
        QCOMPARE(deBase64(partes[1])->size(), bytesCifrados);
        QCOMPARE(QString::fromUtf8(openssl(true, clave, vector, partes[1].toLatin1())), claro);
        // The command line's, read by us.
        const QByteArray otroVector = bytesAleatorios(16);
        const QByteArray cifrado = openssl(false, clave, otroVector, claro.toUtf8());
        // Stops here with openssl's own message if the command is missing or fails; otherwise that
        // message would be stored as a ciphertext and the failure would seem to lie in the
        // service.
        QVERIFY2(!cifrado.startsWith('<'), cifrado.constData());
        prefs.escribir(QStringLiteral("qx_pwd_ana@bar.es"),
                       aBase64(otroVector) + "." + QString::fromLatin1(cifrado));
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")),
                 std::optional<std::string>(textoClaro));
        prefs.escribir(QStringLiteral("qx_pin_ana@bar.es"),
                       aBase64(otroVector) + "." + QString::fromLatin1(cifrado));
        // The same stored text opens under the PIN's key name as well, since passwords and PINs
        // share one format and one device key.
        QVERIFY(qxtest::esperar(s.verificarPin("ana@bar.es", textoClaro)));
    }

    void valoresQueNoSeDescifran_data() {
        QTest::addColumn<QString>("valor");
        // The vector and the block both have valid lengths, so each malformed row below departs
        // from the format in one way and shows which rule rejected it.
        const QString iv = aBase64(QByteArray(16, 'v'));
        const QString bloque = aBase64(QByteArray(16, 'c'));
        QTest::newRow("vacío") << "";
        QTest::newRow("sin punto") << iv + bloque;
        QTest::newRow("dos puntos") << iv + "." + bloque + "." + bloque;
        QTest::newRow("Base64 roto") << iv + ".%%%%";
        QTest::newRow("vector de 15 bytes") << aBase64(QByteArray(15, 'v')) + "." + bloque;
        QTest::newRow("cifrado vacío") << iv + ".";
        // This row passes every check of form, so it is rejected only after decrypting, when the
        // last block does not end in valid padding.
        QTest::newRow("relleno incorrecto") << iv + "." + bloque;  // random bytes, not this key's
    }
    void valoresQueNoSeDescifran() {
        QFETCH(QString, valor);
        PreferenciasMemoria prefs;
        // A fixed key makes the decryption give the same bytes on every run; with a random one,
        // the last row could now and then end in valid padding by chance.
        prefs.escribir(kClave, aBase64(QByteArray(32, 'k')));
        prefs.escribir(QStringLiteral("qx_pwd_a@a.es"), valor);
        prefs.escribir(QStringLiteral("qx_pin_a@a.es"), valor);
        DeviceAccountsService s(prefs);
        QCOMPARE(qxtest::esperar(s.getPassword("a@a.es")), std::nullopt);
        // A value that cannot be opened must not count as an empty PIN, nor, in the next check,
        // may typing the stored text itself be accepted.
        QVERIFY(!qxtest::esperar(s.verificarPin("a@a.es", "")));
        QVERIFY(!qxtest::esperar(s.verificarPin("a@a.es", valor.toStdString())));
    }

    void passwordVacia() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), ""));
        // An empty password is stored as an empty text, without encryption, and reads back as no
        // password. The PIN check below is made with no PIN stored, and an empty entry must not
        // match that absence.
        QCOMPARE(texto(prefs, "qx_pwd_ana@bar.es"), QString(""));
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")), std::nullopt);
        QVERIFY(!qxtest::esperar(s.verificarPin("ana@bar.es", "")));
    }

    // What a key that did not write the value can still read with valid padding: bytes
    // that are not text. They count as nothing stored, never as a password.
    void descifradoQueNoEsTexto() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        // This save is here to create the device key, which the test needs in order to encrypt its
        // own bytes in a way the service can open.
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "secreto"));
        const QByteArray clave = *deBase64(texto(prefs, kClave));
        const QByteArray vector = bytesAleatorios(16);
        // 0xff and 0xfe never occur in UTF-8, and 0xc3 must be followed by a continuation byte,
        // which '(' is not. The key and padding are right, so only the check for valid text can
        // reject them. The explicit length fixes the size at four bytes.
        const QByteArray cifrado = openssl(false, clave, vector, QByteArray("\xff\xfe\xc3(", 4));
        QVERIFY2(!cifrado.startsWith('<'), cifrado.constData());
        prefs.escribir(QStringLiteral("qx_pwd_ana@bar.es"),
                       aBase64(vector) + "." + QString::fromLatin1(cifrado));
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")), std::nullopt);
    }

    void claveBorradaInvalidaLoGuardado() {
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "secreto"));
        qxtest::esperar(s.guardarPin("ana@bar.es", "1234"));
        const QString vieja = texto(prefs, kClave);
        // Only the key is removed; the encrypted password and PIN stay in place, so what follows
        // shows that they no longer open.
        prefs.quitar(kClave);
        QVERIFY(!qxtest::esperar(s.verificarPin("ana@bar.es", "1234")));
        // The decryption made a new key, and it stays for every later value.
        const QString nueva = texto(prefs, kClave);
        QCOMPARE(nueva.size(), 44);
        QVERIFY(nueva != vieja);
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")), std::nullopt);
        // The second read must find the key made by the first. If each failed read made another,
        // values saved in between would be lost.
        QCOMPARE(texto(prefs, kClave), nueva);
        // Saving again makes the card usable.
        qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "secreto"));
        qxtest::esperar(s.guardarPin("ana@bar.es", "1234"));
        QVERIFY(qxtest::esperar(s.verificarPin("ana@bar.es", "1234")));
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")),
                 std::optional<std::string>("secreto"));
    }

    // With the data folder's keys the device key lives in the credential store: the
    // preferences hold no key, and a copy of the folder beside another store opens no
    // password or PIN, while the folder with its own store does.
    void claveEnElAlmacenDeCredenciales() {
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        // The store is shared and declared outside the block, so it outlasts the first service
        // just as a system store outlasts the program.
        auto almacen = std::make_shared<AlmacenCredencialesMemoria>();
        {
            // The block is the first run of the program. Its objects are destroyed in reverse
            // order, so the service goes before the preferences and keys it was given, and only
            // the file and the store remain for the copy below.
            PreferenciasArchivo prefs(archivoPreferencias(carpeta));
            ClavesCarpetaDatos claves(carpeta, almacen);
            DeviceAccountsService s(prefs, &claves);
            qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "secreto"));
            qxtest::esperar(s.guardarPin("ana@bar.es", "1234"));
            QCOMPARE(prefs.leerTexto(kClave), std::nullopt);
        }
        QCOMPARE(almacen->entradas().size(), 1u);
        // The entry's name starts with the device key's name and an @, and its value is the 32 raw
        // bytes, not the 44 Base64 characters used in the preferences.
        QVERIFY(almacen->entradas().begin()->first.startsWith(kClave + "@"));
        QCOMPARE(almacen->entradas().begin()->second.size(), 32);

        const QString copia = qxtest::carpetaTemporal() + "/copia";
        // The folder has to exist first, because QFile::copy does not create it.
        QDir().mkpath(copia);
        QVERIFY(QFile::copy(archivoPreferencias(carpeta), archivoPreferencias(copia)));
        // Opens a folder as a new run would, with the store it is handed, and sums up what could
        // be read: "secreto+pin" when both open, "<ninguna>" when neither does.
        auto abrir = [](const QString &en, std::shared_ptr<AlmacenCredenciales> a) {
            PreferenciasArchivo prefs(archivoPreferencias(en));
            ClavesCarpetaDatos claves(en, std::move(a));
            DeviceAccountsService s(prefs, &claves);
            const auto pw = qxtest::esperar(s.getPassword("ana@bar.es"));
            const bool pin = qxtest::esperar(s.verificarPin("ana@bar.es", "1234"));
            return QString::fromStdString(pw.value_or("<ninguna>")) + (pin ? "+pin" : "");
        };
        QCOMPARE(abrir(copia, std::make_shared<AlmacenCredencialesMemoria>()), "<ninguna>");
        // Run after the failed opening of the copy, this also shows that the attempt left the
        // original folder and its store usable.
        QCOMPARE(abrir(carpeta, almacen), "secreto+pin");
    }

    // A key kept in the preferences (no store answered, or an earlier version) opens what
    // it encrypted and moves into the store once one answers.
    void claveDeLasPreferenciasPasaAlAlmacen() {
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        auto almacen = std::make_shared<AlmacenCredencialesMemoria>();
        // While the store does not answer, the service falls back to keeping the key in the
        // preferences, which is the starting point this test needs.
        almacen->disponible = false;
        PreferenciasArchivo prefs(archivoPreferencias(carpeta));
        {
            ClavesCarpetaDatos claves(carpeta, almacen);
            DeviceAccountsService s(prefs, &claves);
            qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "secreto"));
        }
        // Kept so that the key found in the store at the end can be compared with the one that was
        // here at the start.
        const auto enPreferencias = prefs.leerTexto(kClave);
        QVERIFY(enPreferencias);
        QCOMPARE(almacen->entradas().size(), 0u);
        almacen->disponible = true;
        ClavesCarpetaDatos claves(carpeta, almacen);
        DeviceAccountsService s(prefs, &claves);
        // Reading the password is enough to move the key: it opens the old value and, by the next
        // checks, the key has left the preferences and is in the store.
        QCOMPARE(qxtest::esperar(s.getPassword("ana@bar.es")),
                 std::optional<std::string>("secreto"));
        QCOMPARE(prefs.leerTexto(kClave), std::nullopt);
        QCOMPARE(almacen->entradas().size(), 1u);
        // The store must hold the same key, decoded from Base64 to raw bytes. A newly made one
        // would also leave a single entry, but could not open what was saved earlier.
        QCOMPARE(almacen->entradas().begin()->second,
                 QByteArray::fromBase64(QByteArray::fromStdString(*enPreferencias)));
    }

    void claveInservible_data() {
        QTest::addColumn<QString>("clave");
        // AES-256 takes a key of exactly 32 bytes, so these rows cover text that cannot be
        // decoded, a key far too short and one a single byte short.
        QTest::newRow("no es Base64") << "esto no es base64!";
        QTest::newRow("10 bytes") << aBase64(QByteArray(10, 'k'));
        QTest::newRow("31 bytes") << aBase64(QByteArray(31, 'k'));
    }
    void claveInservible() {
        QFETCH(QString, clave);
        PreferenciasMemoria prefs;
        DeviceAccountsService s(prefs);
        // Saved while the key is still good, so that there is a list that must stay as it is and a
        // password that the bad key must fail to open.
        qxtest::esperar(s.guardarCuenta(cuenta("luis@taller.es", "Taller"), "previa"));
        const QString lista = texto(prefs, kLista);
        // The key is spoiled after this same service has already used it, so the failures below
        // also show that it reads the stored key again instead of keeping the earlier one in
        // memory.
        prefs.escribir(kClave, clave);
        // The failure reaches the caller and nothing new is remembered: no card that
        // could not sign in.
        QVERIFY_THROWS_EXCEPTION(
            ErrorCifrado, qxtest::esperar(s.guardarCuenta(cuenta("ana@bar.es", "Bar Ana"), "pw")));
        // An unchanged list means that the password is encrypted before the account is added; in
        // the opposite order, the exception would leave an account with no password behind it.
        QCOMPARE(texto(prefs, kLista), lista);
        QCOMPARE(texto(prefs, "qx_pwd_ana@bar.es"), QStringLiteral("<ninguno>"));
        QVERIFY_THROWS_EXCEPTION(ErrorCifrado, qxtest::esperar(s.guardarPin("ana@bar.es", "1234")));
        QCOMPARE(texto(prefs, "qx_pin_ana@bar.es"), QStringLiteral("<ninguno>"));
        // Every decryption reads as none; the bad key is left as it is.
        QCOMPARE(qxtest::esperar(s.getPassword("luis@taller.es")), std::nullopt);
        // A missing key is replaced by a new one on reading, but an unusable one is not, so a read
        // never overwrites what is stored there.
        QCOMPARE(texto(prefs, kClave), clave);
        // The empty text needs no key.
        qxtest::esperar(s.guardarPin("ana@bar.es", ""));
        // The empty PIN is saved without an exception although the key is still unusable, because
        // an empty text is stored as it is.
        QCOMPARE(texto(prefs, "qx_pin_ana@bar.es"), QString(""));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestDeviceAccountsService)
#include "test_device_accounts_service.moc"
