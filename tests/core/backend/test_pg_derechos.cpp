// Rights by role in the hosted database, on a real PostgreSQL 15: what only a company's
// administrator may change (employees, their roles and PINs, the settings and the
// administrator PIN, VeriFactu's activation and environment, series and counters, the
// certificate) is refused to the company's other accounts (encargado, camarero,
// fichaje) whatever the statement, a delete followed by an insert included; numbers are
// never lowered by any account; and a ticket, document or budget number is never stored
// twice. Each case runs in a transaction that is rolled back, so the cases do not see
// one another.

#include "core/backend/pg/base_quexal.h"
#include "support/soporte.h"

#include <QTest>

using namespace qxtest::pg;

namespace {

const QString BDDerechos = QStringLiteral("quexal");
const QString EADerechos = QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");
const QString EBDerechos = QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000b");
// Accounts of company A, one per role, B's administrator and an account with no company.
const QString UAdmin = QStringLiteral("0a000000-0000-4000-8000-0000000000a1");
const QString UEncargado = QStringLiteral("0a000000-0000-4000-8000-0000000000a2");
const QString UCamarero = QStringLiteral("0a000000-0000-4000-8000-0000000000a3");
const QString UFichaje = QStringLiteral("0a000000-0000-4000-8000-0000000000a4");
const QString UAdminB = QStringLiteral("0b000000-0000-4000-8000-0000000000b1");
const QString USinEmpresa = QStringLiteral("0c000000-0000-4000-8000-0000000000c1");
// A PIN in the stored form (1234).
const char *const PinDerivado = "pbkdf2_sha256$60000$4$00112233445566778899aabbccddeeff$"
                                "16d24f17c0bcccde7c5732d49408dcf146124f19896b5b822e2dcc1e16851376";
const QString SerieA = QStringLiteral("5e000000-0000-4000-8000-00000000000a");
const QString SerieB = QStringLiteral("5e000000-0000-4000-8000-00000000000b");

// Both companies, each with its settings and administrator PIN, VeriFactu settings, a
// series at 10 and the tickets counter at 10; A's employees, one per role, an employee
// without account and an administrator with a PIN and no account.
const QString SEMILLA = QStringLiteral(
    "INSERT INTO auth.users (id) VALUES (:'ua'), (:'ue'), (:'uc'), (:'uf'), (:'ub'), (:'ux');\n"
    "INSERT INTO empresas (id, nombre) VALUES (:'a', 'Alfa'), (:'b', 'Beta');\n"
    "INSERT INTO config (empresa_id, nombre_empresa) VALUES (:'a', 'Alfa'), (:'b', 'Beta');\n"
    "INSERT INTO verifactu_sif_config (empresa_id, verifactu_activo, entorno_aeat)"
    " VALUES (:'a', true, 'produccion'), (:'b', true, 'produccion');\n"
    "INSERT INTO empleados (id, empresa_id, nombre, rol) VALUES"
    " (:'ua', :'a', 'Ana', 'admin'), (:'ue', :'a', 'Eva', 'encargado'),"
    " (:'uc', :'a', 'Carlos', 'camarero'), (:'uf', :'a', 'Fede', 'fichaje'),"
    " ('0a000000-0000-4000-8000-0000000000e1', :'a', 'Sin cuenta', 'camarero'),"
    " ('0a000000-0000-4000-8000-0000000000e2', :'a', 'Jefa', 'admin'),"
    " ('0b000000-0000-4000-8000-0000000000e1', :'b', 'Sin cuenta', 'camarero'),"
    " ('0b000000-0000-4000-8000-0000000000e2', :'b', 'Jefa', 'admin'),"
    " (:'ub', :'b', 'Bea', 'admin');\n"
    "UPDATE empleados SET pin = :'pin' WHERE nombre = 'Jefa';\n"
    "UPDATE config SET pin_admin = :'pin';\n"
    "INSERT INTO series (id, empresa_id, prefijo, tipo_doc, siguiente_numero) VALUES"
    " (:'sa', :'a', 'F', 'factura', 10), (:'sb', :'b', 'F', 'factura', 10);\n"
    "INSERT INTO contadores (empresa_id, tipo, ultimo) VALUES (:'a', 'tickets', 10),"
    " (:'b', 'tickets', 10);\n"
    "INSERT INTO tickets (id, empresa_id, numero) VALUES"
    " ('71000000-0000-4000-8000-00000000000a', :'a', 'T2026/0001');\n"
    "INSERT INTO documentos (id, empresa_id, tipo, numero) VALUES"
    " ('d1000000-0000-4000-8000-00000000000a', :'a', 'factura', 'F2026/0001');\n"
    "INSERT INTO presupuestos_capitulados (id, empresa_id, numero) VALUES"
    " ('c1000000-0000-4000-8000-00000000000a', :'a', 1);\n");

Variables variablesDerechos() {
    return {{QStringLiteral("a"), EADerechos},
            {QStringLiteral("b"), EBDerechos},
            {QStringLiteral("ua"), UAdmin},
            {QStringLiteral("ue"), UEncargado},
            {QStringLiteral("uc"), UCamarero},
            {QStringLiteral("uf"), UFichaje},
            {QStringLiteral("ub"), UAdminB},
            {QStringLiteral("ux"), USinEmpresa},
            {QStringLiteral("sa"), SerieA},
            {QStringLiteral("sb"), SerieB},
            {QStringLiteral("pin"), QString::fromLatin1(PinDerivado)}};
}

Sesion sesionDe(const QString &rol) {
    if (rol == QLatin1String("anon")) return Sesion::anonimo();
    if (rol == QLatin1String("admin")) return Sesion::cuenta(UAdmin);
    if (rol == QLatin1String("encargado")) return Sesion::cuenta(UEncargado);
    if (rol == QLatin1String("camarero")) return Sesion::cuenta(UCamarero);
    if (rol == QLatin1String("fichaje")) return Sesion::cuenta(UFichaje);
    return Sesion::cuenta(USinEmpresa);
}

// The roles of the cases' columns, in order.
const char *const ROLES[] = {"admin", "encargado", "camarero", "fichaje", "sin empresa", "anon"};

// One right: a statement (":'E'" names the company it aims at) and what each role gets,
// in the order of ROLES, on its own company's rows (A) and on another's (B): the number
// of rows changed (or answers of a procedure), or the error's code.
struct Caso {
    const char *nombre;
    const char *sql;
    const char *propia[6];
    const char *ajena[6];
};

// The company's rows are seen by its accounts only: an account of another company or
// none changes nothing (0), may not insert into it (42501), and anon has no grant.
#define AJENA_SIN_VER                                                                              \
    { "0", "0", "0", "0", "0", "42501" }
#define AJENA_ALTA                                                                                 \
    { "42501", "42501", "42501", "42501", "42501", "42501" }
#define SOLO_ADMIN                                                                                 \
    { "1", "42501", "42501", "42501", "0", "42501" }
#define TODOS                                                                                      \
    { "1", "1", "1", "1", "0", "42501" }
#define NADIE_BAJA                                                                                 \
    { "23514", "23514", "23514", "23514", "0", "42501" }

const Caso CASOS[] = {
    // Employees: only the administrator changes them; anyone clocks in.
    {"empleados: cambiar su propio rol",
     "UPDATE empleados SET rol = CASE WHEN rol = 'admin' THEN 'encargado' ELSE 'admin' END "
     "WHERE id = auth.uid() AND empresa_id = :'E'",
     {"42501", "42501", "42501", "42501", "0", "42501"},
     AJENA_SIN_VER},
    {"empleados: borrarse y volver como encargado",
     "WITH d AS (DELETE FROM empleados WHERE id = auth.uid() AND empresa_id = :'E' RETURNING *)"
     " INSERT INTO empleados (id, empresa_id, nombre, rol) SELECT id, empresa_id, nombre, "
     "'encargado' FROM d",
     {"42501", "42501", "42501", "42501", "0", "42501"},
     AJENA_SIN_VER},
    {"empleados: PIN de otro",
     "UPDATE empleados SET pin = NULL WHERE nombre = 'Jefa' AND empresa_id = :'E'", SOLO_ADMIN,
     AJENA_SIN_VER},
    {"empleados: borrar a un administrador",
     "DELETE FROM empleados WHERE nombre = 'Jefa' AND empresa_id = :'E'", SOLO_ADMIN,
     AJENA_SIN_VER},
    {"empleados: cambiar el id de un administrador",
     "UPDATE empleados SET id = '0a000000-0000-4000-8000-0000000000f9' WHERE nombre = 'Jefa' "
     "AND empresa_id = :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"empleados: dar de alta",
     "INSERT INTO empleados (id, empresa_id, nombre, rol) VALUES "
     "('0a000000-0000-4000-8000-0000000000f8', :'E', 'Nuevo', 'camarero') RETURNING 1",
     {"1", "42501", "42501", "42501", "42501", "42501"},
     AJENA_ALTA},
    {"empleados: desactivar",
     "UPDATE empleados SET activo = false WHERE nombre = 'Sin cuenta' AND empresa_id = :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"empleados: fichar la entrada",
     "UPDATE empleados SET fichado = true, fichado_desde = now() WHERE nombre = 'Sin cuenta' "
     "AND empresa_id = :'E'",
     TODOS, AJENA_SIN_VER},
    // Settings and the administrator PIN.
    {"config: PIN de administrador",
     "UPDATE config SET pin_admin = 'pbkdf2_sha256$60000$4$' || repeat('0', 32) || '$' || "
     "repeat('1', 64) WHERE empresa_id = :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"config: PIN de administrador que no es una forma derivada",
     "UPDATE config SET pin_admin = '4$00$00' WHERE empresa_id = :'E'",
     {"22023", "42501", "42501", "42501", "0", "42501"},
     AJENA_SIN_VER},
    {"config: PIN de administrador en claro",
     "UPDATE config SET pin_admin = '1234' WHERE "
     "empresa_id = :'E'",
     {"22023", "22023", "22023", "22023", "0", "42501"},
     AJENA_SIN_VER},
    {"empleados: PIN en claro",
     "UPDATE empleados SET pin = '1234' WHERE nombre = 'Jefa' AND empresa_id = :'E'",
     {"22023", "22023", "22023", "22023", "0", "42501"},
     AJENA_SIN_VER},
    // The derived forms stay on the server: the rows show only "servidor$<digits>", and
    // nobody reads where the forms are kept.
    {"empleados: leer la forma derivada de un PIN",
     "SELECT 1 FROM empleados WHERE pin LIKE 'pbkdf2%' AND empresa_id = :'E'",
     {"0", "0", "0", "0", "0", "42501"},
     AJENA_SIN_VER},
    {"config: leer la forma derivada del PIN de administrador",
     "SELECT 1 FROM config WHERE pin_admin LIKE 'pbkdf2%' AND empresa_id = :'E'",
     {"0", "0", "0", "0", "0", "42501"},
     AJENA_SIN_VER},
    {"empleados: lo que ve de un PIN",
     "SELECT 1 FROM empleados WHERE pin = 'servidor$4' AND empresa_id = :'E'",
     {"1", "1", "1", "1", "0", "42501"},
     AJENA_SIN_VER},
    {"leer los PIN guardados aparte",
     "SELECT 1 FROM quexal_privado.pines_empleados UNION ALL SELECT 1 FROM "
     "quexal_privado.pines_admin WHERE empresa_id = :'E'",
     {"42501", "42501", "42501", "42501", "42501", "42501"},
     {"42501", "42501", "42501", "42501", "42501", "42501"}},
    {"config: quitar el PIN de administrador",
     "UPDATE config SET pin_admin = NULL WHERE "
     "empresa_id = :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"config: datos del negocio",
     "UPDATE config SET nombre_empresa = 'Otra' WHERE empresa_id "
     "= :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"config: borrar y volver a crear",
     "WITH d AS (DELETE FROM config WHERE empresa_id = :'E' RETURNING empresa_id) INSERT INTO "
     "config (empresa_id) SELECT empresa_id FROM d",
     SOLO_ADMIN, AJENA_SIN_VER},
    // VeriFactu.
    {"verifactu: desactivar",
     "UPDATE verifactu_sif_config SET verifactu_activo = false WHERE "
     "empresa_id = :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"verifactu: cambiar de entorno",
     "UPDATE verifactu_sif_config SET entorno_aeat = "
     "'preproduccion' WHERE empresa_id = :'E'",
     SOLO_ADMIN, AJENA_SIN_VER},
    {"verifactu: borrar", "DELETE FROM verifactu_sif_config WHERE empresa_id = :'E'", SOLO_ADMIN,
     AJENA_SIN_VER},
    {"verifactu: anotar el último envío",
     "UPDATE verifactu_sif_config SET ultimo_envio = now() "
     "WHERE empresa_id = :'E'",
     TODOS, AJENA_SIN_VER},
    // Series and counters: the administrator writes and raises them; nobody lowers them.
    {"series: alta",
     "INSERT INTO series (id, empresa_id, prefijo, tipo_doc) VALUES "
     "(gen_random_uuid(), :'E', 'Z', 'factura') RETURNING 1",
     {"1", "42501", "42501", "42501", "42501", "42501"},
     AJENA_ALTA},
    {"series: subir", "UPDATE series SET siguiente_numero = 20 WHERE empresa_id = :'E'", SOLO_ADMIN,
     AJENA_SIN_VER},
    {"series: bajar", "UPDATE series SET siguiente_numero = 1 WHERE empresa_id = :'E'", NADIE_BAJA,
     AJENA_SIN_VER},
    {"series: borrar", "DELETE FROM series WHERE empresa_id = :'E'", SOLO_ADMIN, AJENA_SIN_VER},
    {"contadores: subir", "UPDATE contadores SET ultimo = 20 WHERE empresa_id = :'E'", SOLO_ADMIN,
     AJENA_SIN_VER},
    {"contadores: bajar", "UPDATE contadores SET ultimo = 1 WHERE empresa_id = :'E'", NADIE_BAJA,
     AJENA_SIN_VER},
    {"contadores: borrar y empezar de nuevo",
     "WITH d AS (DELETE FROM contadores WHERE empresa_id = :'E' RETURNING empresa_id, tipo)"
     " INSERT INTO contadores (empresa_id, tipo, ultimo) SELECT empresa_id, tipo, 0 FROM d",
     NADIE_BAJA, AJENA_SIN_VER},
    // Procedures: numbers for every account of the company; the certificate for its
    // administrator.
    {"consumir_numero",
     "SELECT 1 FROM consumir_numero(:'E', 'tickets', NULL)",
     {"1", "1", "1", "1", "42501", "42501"},
     AJENA_ALTA},
    {"consumir_numero_serie",
     "SELECT 1 FROM series s, consumir_numero_serie(s.id, NULL) WHERE "
     "s.empresa_id = :'E'",
     TODOS, AJENA_SIN_VER},
    {"subir_contador",
     "SELECT 1 FROM subir_contador(:'E', 'ticket', 'T', 50)",
     {"1", "1", "1", "1", "42501", "42501"},
     AJENA_ALTA},
    {"guardar_verifactu_certs",
     "SELECT 1 FROM guardar_verifactu_certs(:'E', 'cert', 'clave')",
     {"1", "42501", "42501", "42501", "42501", "42501"},
     AJENA_ALTA},
};

}  // namespace

class TestPgDerechos : public QObject {
    Q_OBJECT

    ServidorPg servidor_;

    // The rows `sql` changed as `sesion` (their number, "0" when it saw none) or the
    // error's code; the change is rolled back.
    QString intentar(QString sql, const Sesion &sesion) {
        if (!sql.startsWith(QLatin1String("SELECT")) && !sql.contains(QLatin1String("RETURNING 1")))
            sql += QStringLiteral(" RETURNING 1");
        const auto r =
            servidor_.ejecutar(BDDerechos, QStringLiteral("BEGIN;\n%1;\nROLLBACK;\n").arg(sql),
                               sesion, variablesDerechos());
        if (!r.ok) return r.codigo.isEmpty() ? r.describir() : r.codigo;
        return QString::number(r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    }

private Q_SLOTS:
    void initTestCase() {
        qx::sqlite::Esquema esquema;
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDDerechos, false, esquema));
        const auto r =
            servidor_.ejecutar(BDDerechos, SEMILLA, Sesion::propietario(), variablesDerechos());
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // One row per right, role and company.
    void derechos_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("esperado");
        for (const Caso &c : CASOS) {
            const QString sql = QString::fromUtf8(c.sql);
            for (int i = 0; i < 6; ++i) {
                QTest::addRow("%s · %s · propia", c.nombre, ROLES[i])
                    << QString(sql).replace(QLatin1String(":'E'"), QLatin1String(":'a'"))
                    << QString::fromUtf8(ROLES[i]) << QString::fromUtf8(c.propia[i]);
                QTest::addRow("%s · %s · ajena", c.nombre, ROLES[i])
                    << QString(sql).replace(QLatin1String(":'E'"), QLatin1String(":'b'"))
                    << QString::fromUtf8(ROLES[i]) << QString::fromUtf8(c.ajena[i]);
            }
        }
    }
    void derechos() {
        QFETCH(QString, sql);
        QFETCH(QString, rol);
        QFETCH(QString, esperado);
        QCOMPARE(intentar(sql, sesionDe(rol)), esperado);
    }

    // A number already stored is refused a second time, in its company only.
    void numerosUnicos_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("ticket repetido")
            << QStringLiteral("INSERT INTO tickets (id, empresa_id, numero) VALUES "
                              "(gen_random_uuid(), :'a', 'T2026/0001')")
            << QStringLiteral("23505");
        QTest::newRow("el mismo número en otra empresa")
            << QStringLiteral("INSERT INTO tickets (id, empresa_id, numero) VALUES "
                              "(gen_random_uuid(), :'b', 'T2026/0001') ")
            << QStringLiteral("1");
        QTest::newRow("documento repetido")
            << QStringLiteral("INSERT INTO documentos (id, empresa_id, tipo, numero) VALUES "
                              "(gen_random_uuid(), :'a', 'factura', 'F2026/0001')")
            << QStringLiteral("23505");
        QTest::newRow("el mismo número en otro tipo")
            << QStringLiteral("INSERT INTO documentos (id, empresa_id, tipo, numero) VALUES "
                              "(gen_random_uuid(), :'a', 'albaran', 'F2026/0001') ")
            << QStringLiteral("1");
        QTest::newRow("presupuesto repetido")
            << QStringLiteral("INSERT INTO presupuestos_capitulados (id, empresa_id, numero) "
                              "VALUES (gen_random_uuid(), :'a', 1)")
            << QStringLiteral("23505");
    }
    void numerosUnicos() {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        QCOMPARE(intentar(sql, Sesion::servicio()), esperado);
    }

    // Every column that names another row (a *_id column, or JSON that holds ids or
    // files) is checked against the row's company by a trigger, or is listed here with
    // the reason it needs none. A new reference column fails this test until it is one
    // or the other.
    void referenciasComprobadas() {
        static const QStringList sinComprobar{
            // Not a reference to a row.
            QStringLiteral("dispositivos.device_id"),           // the installation's own id
            QStringLiteral("empleados.avatar_id"),              // the name of a picture
            QStringLiteral("familias.icon_id"),                 // the name of an icon
            QStringLiteral("verifactu_sif_config.sistema_id"),  // the system's code
            QStringLiteral("cocina_mesas.doc_id"),              // the row's own key
            // Amounts and settings.
            QStringLiteral("cajas.tickets_por_metodo"), QStringLiteral("cajas.totales_por_metodo"),
            QStringLiteral("cierres.tickets_por_metodo"),
            QStringLiteral("cierres.totales_por_metodo"), QStringLiteral("clientes.custom_fields"),
            QStringLiteral("config.custom_fields"), QStringLiteral("config.tipos_iva"),
            QStringLiteral("documentos.tipos_destino"), QStringLiteral("productos.opciones"),
            QStringLiteral("presupuestos_capitulados.capitulos"),
            QStringLiteral("operaciones_log.datos_extra"),
            QStringLiteral("cocina_pedidos.pedido_info"),
            // Sale lines: copies of what was sold; the stock procedures look each product
            // up within the caller's company.
            QStringLiteral("documentos.lineas"), QStringLiteral("tickets.lineas"),
            QStringLiteral("cocina_mesas.lineas"), QStringLiteral("cocina_pedidos.items"),
            QStringLiteral("tickets_comandero.lineas")};
        const auto r = servidor_.ejecutar(
            BDDerechos,
            QStringLiteral(
                "WITH comprobadas AS (\n"
                "  SELECT c.relname AS tabla, a.arg AS columna FROM pg_trigger t\n"
                "  JOIN pg_class c ON c.oid = t.tgrelid,\n"
                "  LATERAL unnest(string_to_array(rtrim(encode(t.tgargs, 'escape'), '\\000'),"
                " '\\000')) AS a(arg)\n"
                "  WHERE t.tgname = '_qx_referencias_de_empresa'\n"
                "  UNION SELECT c.relname, 'fotos' FROM pg_trigger t JOIN pg_class c ON c.oid = "
                "t.tgrelid WHERE t.tgname = '_qx_fotos_de_empresa')\n"
                "SELECT x.table_name || '.' || x.column_name FROM information_schema.columns x\n"
                " WHERE x.table_schema = 'public' AND x.column_name <> 'empresa_id'\n"
                "   AND (x.column_name LIKE '%\\_id' OR x.data_type IN ('json', 'jsonb'))\n"
                "   AND NOT EXISTS (SELECT 1 FROM comprobadas k WHERE k.tabla = x.table_name\n"
                "                   AND k.columna = x.column_name)\n"
                " ORDER BY 1;"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QStringList faltan;
        for (const QString &c : r.lineas())
            if (!sinComprobar.contains(c)) faltan << c;
        QVERIFY2(faltan.isEmpty(),
                 qPrintable(QStringLiteral("sin comprobar: ") + faltan.join(QStringLiteral(", "))));
    }

    // The till's shift, the error log's record and the photos of a repair name only the
    // company's own: company B's account copying A's values is refused.
    void referenciasNuevas_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");
        const QString turnoDeA =
            QStringLiteral("INSERT INTO cajas (empresa_id, caja_session_id) VALUES (:'a', "
                           "'5c000000-0000-4000-8000-00000000000a');\n");
        QTest::newRow("turno de otra empresa")
            << turnoDeA + QStringLiteral("SET ROLE authenticated; SET request.jwt.claim.sub = "
                                         ":'ub';\nINSERT INTO cajas (empresa_id, caja_session_id) "
                                         "VALUES (:'b', '5c000000-0000-4000-8000-00000000000a') "
                                         "RETURNING 1")
            << QStringLiteral("23503");
        QTest::newRow("turno propio")
            << turnoDeA + QStringLiteral("SET ROLE authenticated; SET request.jwt.claim.sub = "
                                         ":'ub';\nINSERT INTO cajas (empresa_id, caja_session_id) "
                                         "VALUES (:'b', gen_random_uuid()) RETURNING 1")
            << QStringLiteral("1");
        QTest::newRow("registro de otra empresa en el registro de errores")
            << QStringLiteral("SET ROLE authenticated; SET request.jwt.claim.sub = :'ub';\n"
                              "INSERT INTO logs_errores (empresa_id, tabla, registro_id) VALUES "
                              "(:'b', 'tickets', '71000000-0000-4000-8000-00000000000a') "
                              "RETURNING 1")
            << QStringLiteral("23503");
        const QString reparacion = QStringLiteral(
            "SET ROLE authenticated; SET request.jwt.claim.sub = :'ub';\n"
            "INSERT INTO reparaciones (id, empresa_id, fotos) VALUES (gen_random_uuid(), :'b', "
            "jsonb_build_array(%1)) RETURNING 1");
        QTest::newRow("foto de otra empresa")
            << reparacion.arg(QStringLiteral(
                   "'https://p.supabase.co/storage/v1/object/public/reparaciones/' || :'a' || "
                   "'/r/1.jpg'"))
            << QStringLiteral("23503");
        QTest::newRow("foto que sale de la carpeta")
            << reparacion.arg(QStringLiteral(
                   "'https://p.supabase.co/storage/v1/object/public/reparaciones/' || :'b' || "
                   "'/../' || :'a' || '/1.jpg'"))
            << QStringLiteral("23503");
        QTest::newRow("foto propia")
            << reparacion.arg(QStringLiteral(
                   "'https://p.supabase.co/storage/v1/object/public/reparaciones/' || :'b' || "
                   "'/r/1.jpg'"))
            << QStringLiteral("1");
    }
    void referenciasNuevas() {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        QCOMPARE(intentar(sql, Sesion::propietario()), esperado);
    }

    // PINs checked by the server for the caller's own company only: a wrong PIN writes
    // nothing; a match on an older stored form (one SHA-256, or plain digits left by an
    // old release) rewrites it in the derived form, which the next check still accepts.
    void pinEnServidor_data() {
        QTest::addColumn<QString>("preparar");  // as the owner, before the call
        QTest::addColumn<QString>("rol");
        QTest::addColumn<QString>("llamada");
        QTest::addColumn<QString>("esperado");      // the answer, or the error's code
        QTest::addColumn<QString>("comprobacion");  // as the owner, after the call
        QTest::addColumn<QString>("comprobado");
        const QString jefa = QStringLiteral("'0a000000-0000-4000-8000-0000000000e2'");
        const QString sinCambio =
            QStringLiteral("SELECT forma FROM quexal_privado.pines_empleados WHERE empleado_id = "
                           "%1 AND forma = :'pin' UNION ALL SELECT 'cambiado' LIMIT 1;")
                .arg(jefa);
        const QString empleado = QStringLiteral("SELECT comprobar_pin_empleado(%1, '%2');");
        QTest::newRow("empleado, PIN correcto") << ""
                                                << "camarero" << empleado.arg(jefa, "1234") << "t"
                                                << ""
                                                << "";
        QTest::newRow("empleado, PIN erróneo")
            << ""
            << "camarero" << empleado.arg(jefa, "1243") << "f" << sinCambio << PinDerivado;
        QTest::newRow("administrador, PIN correcto")
            << ""
            << "fichaje" << QStringLiteral("SELECT comprobar_pin_admin('1234');") << "t"
            << ""
            << "";
        QTest::newRow("empleado de otra empresa")
            << ""
            << "camarero"
            << empleado.arg(QStringLiteral("'0b000000-0000-4000-8000-0000000000e2'"), "1234") << "f"
            << ""
            << "";
        QTest::newRow("cuenta sin empresa")
            << ""
            << "sin empresa" << empleado.arg(jefa, "1234") << "42501"
            << ""
            << "";
        QTest::newRow("anónimo") << ""
                                 << "anon" << QStringLiteral("SELECT comprobar_pin_admin('1234');")
                                 << "42501"
                                 << ""
                                 << "";
        // 1234 under salt "abcd", one SHA-256 of the salt's text and the PIN.
        QTest::newRow("forma antigua, rehecha al acertar")
            << QStringLiteral("UPDATE empleados SET pin = '4$abcd$' || encode(sha256('abcd1234'), "
                              "'hex') WHERE id = %1;")
                   .arg(jefa)
            << "encargado" << empleado.arg(jefa, "1234") << "t"
            << QStringLiteral("SELECT forma LIKE 'pbkdf2_sha256$60000$4$%%' AND "
                              "public._qx_pin_coincide(forma, '1234') = forma AND (SELECT pin "
                              "FROM empleados WHERE id = %1) = 'servidor$4' FROM "
                              "quexal_privado.pines_empleados WHERE empleado_id = %1;")
                   .arg(jefa)
            << "t";
        // The older form as the upgrade leaves it: PBKDF2 over its SHA-256 text.
        QTest::newRow("forma antigua envuelta, rehecha al acertar")
            << QStringLiteral("UPDATE quexal_privado.pines_empleados SET forma = "
                              "public._qx_pin_envuelto('4$abcd$' || encode(sha256('abcd1234'), "
                              "'hex')) WHERE empleado_id = %1;")
                   .arg(jefa)
            << "encargado" << empleado.arg(jefa, "1234") << "t"
            << QStringLiteral("SELECT forma LIKE 'pbkdf2_sha256$60000$4$%%' AND "
                              "public._qx_pin_coincide(forma, '1234') = forma FROM "
                              "quexal_privado.pines_empleados WHERE empleado_id = %1;")
                   .arg(jefa)
            << "t";
        QTest::newRow("forma antigua envuelta, PIN erróneo")
            << QStringLiteral("UPDATE quexal_privado.pines_empleados SET forma = "
                              "public._qx_pin_envuelto('4$abcd$' || encode(sha256('abcd1234'), "
                              "'hex')) WHERE empleado_id = %1;")
                   .arg(jefa)
            << "encargado" << empleado.arg(jefa, "1235") << "f"
            << QStringLiteral("SELECT forma LIKE 'pbkdf2_sha256_sha256$60000$4$%%$abcd$%%' "
                              "FROM quexal_privado.pines_empleados WHERE empleado_id = %1;")
                   .arg(jefa)
            << "t";
        // A plain PIN left in the column (written with the triggers off, as before the
        // forms left the rows): taken from there, derived and moved aside.
        QTest::newRow("en claro en la fila, rehecho al acertar")
            << QStringLiteral("SET session_replication_role = replica;\n"
                              "UPDATE config SET pin_admin = '123456' WHERE empresa_id = :'a';\n"
                              "DELETE FROM quexal_privado.pines_admin WHERE empresa_id = :'a';\n"
                              "SET session_replication_role = DEFAULT;")
            << "camarero" << QStringLiteral("SELECT comprobar_pin_admin('123456');") << "t"
            << QStringLiteral("SELECT forma LIKE 'pbkdf2_sha256$60000$6$%' AND (SELECT pin_admin "
                              "FROM config WHERE empresa_id = :'a') = 'servidor$6' FROM "
                              "quexal_privado.pines_admin WHERE empresa_id = :'a';")
            << "t";
        // A device saving the whole row writes back what it read: the PIN stays.
        QTest::newRow("lo leído, escrito de vuelta")
            << ""
            << "admin"
            << QStringLiteral(
                   "UPDATE empleados SET pin = 'servidor$6' WHERE id = %1 RETURNING pin;")
                   .arg(jefa)
            << "servidor$4" << sinCambio << PinDerivado;
        QTest::newRow("lo leído, en un alta")
            << ""
            << "admin"
            << QStringLiteral("INSERT INTO empleados (id, empresa_id, nombre, pin) VALUES "
                              "('0a000000-0000-4000-8000-0000000000e7', :'a', 'Nuevo', "
                              "'servidor$4') RETURNING coalesce(pin, 'sin PIN');")
            << "sin PIN"
            << QStringLiteral("SELECT count(*) FROM quexal_privado.pines_empleados WHERE "
                              "empleado_id = '0a000000-0000-4000-8000-0000000000e7';")
            << "0";
        QTest::newRow("un PIN nuevo del administrador")
            << ""
            << "admin"
            << QStringLiteral("UPDATE empleados SET pin = '%2' WHERE id = %1 RETURNING pin;")
                   .arg(jefa, QStringLiteral("pbkdf2_sha256$60000$5$") +
                                  QString(32, QLatin1Char('a')) + QLatin1Char('$') +
                                  QString(64, QLatin1Char('b')))
            << "servidor$5"
            << QStringLiteral("SELECT forma FROM quexal_privado.pines_empleados WHERE "
                              "empleado_id = %1;")
                   .arg(jefa)
            << QStringLiteral("pbkdf2_sha256$60000$5$") + QString(32, QLatin1Char('a')) +
                   QLatin1Char('$') + QString(64, QLatin1Char('b'));
    }
    void pinEnServidor() {
        QFETCH(QString, preparar);
        QFETCH(QString, rol);
        QFETCH(QString, llamada);
        QFETCH(QString, esperado);
        QFETCH(QString, comprobacion);
        QFETCH(QString, comprobado);
        Guion g;
        g.variables() = variablesDerechos();
        if (!preparar.isEmpty()) g.paso(Sesion::propietario(), preparar);
        const int llamar = g.paso(sesionDe(rol), llamada);
        const int comprobar =
            comprobacion.isEmpty() ? -1 : g.paso(Sesion::propietario(), comprobacion);
        const int reponer =
            g.paso(Sesion::propietario(),
                   QStringLiteral("UPDATE empleados SET pin = :'pin' WHERE nombre = 'Jefa';\n"
                                  "UPDATE config SET pin_admin = :'pin';\n"
                                  "DELETE FROM empleados WHERE nombre = 'Nuevo';"));
        const auto r = servidor_.ejecutar(BDDerechos, g);
        QCOMPARE(int(r.size()), g.tamano());
        QCOMPARE(r[llamar].ok ? r[llamar].salida.trimmed() : r[llamar].codigo, esperado);
        if (comprobar >= 0) QCOMPARE(r[comprobar].salida.trimmed(), comprobado);
        QVERIFY2(r[reponer].ok, qPrintable(r[reponer].describir()));
    }

    // Guessing a PIN from a waiter's account: a PIN of another length is no guess; four
    // wrong PINs are free, the fifth locks the key for 30 s, and while the lock lasts
    // every try (the right PIN too) is refused with the wait. Once it has passed (its
    // time moved back here) the right PIN works and clears the count; the next lock of
    // a key that failed again lasts twice as long.
    void intentosDePin_data() {
        QTest::addColumn<QString>("llamada");  // %1: the PIN typed
        QTest::addColumn<QString>("clave");
        QTest::newRow("PIN de administrador")
            << QStringLiteral("SELECT comprobar_pin_admin('%1');") << QStringLiteral("admin");
        QTest::newRow("PIN de empleado")
            << QStringLiteral(
                   "SELECT comprobar_pin_empleado('0a000000-0000-4000-8000-0000000000e2', '%1');")
            << QStringLiteral("0a000000-0000-4000-8000-0000000000e2");
    }
    void intentosDePin() {
        QFETCH(QString, llamada);
        QFETCH(QString, clave);
        const Sesion camarero = Sesion::cuenta(UCamarero);
        Guion g;
        g.variables() = variablesDerechos();
        g.variables()[QStringLiteral("k")] = clave;
        g.paso(Sesion::propietario(),
               QStringLiteral("DELETE FROM quexal_privado.intentos_pin_cuentas;"));
        const int otraLongitud = g.paso(camarero, llamada.arg(QStringLiteral("12345")));
        std::vector<int> fallos;
        for (int i = 0; i < 20; ++i)
            fallos.push_back(g.paso(camarero, llamada.arg(5000 + i, 4, 10, QLatin1Char('0'))));
        const int correctoBloqueado = g.paso(camarero, llamada.arg(QStringLiteral("1234")));
        const QString pasado = QStringLiteral(
            "UPDATE quexal_privado.intentos_pin_cuentas SET bloqueado_hasta = now() - interval "
            "'1 s' WHERE empresa_id = :'a' AND clave = :'k';");
        g.paso(Sesion::propietario(), pasado);
        const int correcto = g.paso(camarero, llamada.arg(QStringLiteral("1234")));
        const int limpio = g.paso(
            Sesion::propietario(),
            QStringLiteral(
                "SELECT count(*) FROM quexal_privado.intentos_pin_cuentas WHERE clave = :'k';"));
        for (int i = 0; i < 5; ++i) g.paso(camarero, llamada.arg(QStringLiteral("9999")));
        g.paso(Sesion::propietario(), pasado);
        g.paso(camarero, llamada.arg(QStringLiteral("9999")));
        const int segundaEspera =
            g.paso(Sesion::propietario(),
                   QStringLiteral(
                       "SELECT fallos, round(extract(epoch FROM bloqueado_hasta - now())) FROM "
                       "quexal_privado.intentos_pin_cuentas WHERE empresa_id = :'a' AND clave = "
                       ":'k';"));
        g.paso(Sesion::propietario(),
               QStringLiteral("DELETE FROM quexal_privado.intentos_pin_cuentas;"));
        const auto r = servidor_.ejecutar(BDDerechos, g);
        QCOMPARE(int(r.size()), g.tamano());
        const auto respuesta = [&r](int i) {
            return r[i].ok ? r[i].salida.trimmed() : r[i].codigo;
        };
        QCOMPARE(respuesta(otraLongitud), QStringLiteral("f"));
        int libres = 0;
        while (libres < 20 && respuesta(fallos[libres]) == QLatin1String("f")) ++libres;
        QCOMPARE(libres, 5);
        for (int i = 5; i < 20; ++i) QCOMPARE(respuesta(fallos[i]), QStringLiteral("QXPIN"));
        QCOMPARE(r[fallos[5]].mensaje, QStringLiteral("Demasiados intentos. Espera 30 s."));
        QCOMPARE(respuesta(correctoBloqueado), QStringLiteral("QXPIN"));
        QCOMPARE(respuesta(correcto), QStringLiteral("t"));
        QCOMPARE(r[limpio].valor(), QStringLiteral("0"));
        QCOMPARE(r[segundaEspera].valor(), QStringLiteral("6|60"));
    }

    // Twenty wrong administrator PINs from the waiter's account lock that account only:
    // the administrator's own account and the manager's (another till) still check it.
    // A session that is not the API's (the owner acting as the waiter, which could roll
    // the count back with the answer) gets no answer at all.
    void unaCuentaSeBloqueaASiMisma() {
        const Sesion camarero = Sesion::cuenta(UCamarero);
        const QString llamada = QStringLiteral("SELECT comprobar_pin_admin('%1');");
        Guion g;
        g.variables() = variablesDerechos();
        g.paso(Sesion::propietario(),
               QStringLiteral("DELETE FROM quexal_privado.intentos_pin_cuentas;"));
        std::vector<int> fallos;
        for (int i = 0; i < 20; ++i) fallos.push_back(g.paso(camarero, llamada.arg(5000 + i)));
        const int camareroCorrecto = g.paso(camarero, llamada.arg(QStringLiteral("1234")));
        const int admin = g.paso(Sesion::cuenta(UAdmin), llamada.arg(QStringLiteral("1234")));
        const int encargado =
            g.paso(Sesion::cuenta(UEncargado), llamada.arg(QStringLiteral("1234")));
        const int aMano =
            g.paso(Sesion::propietario(),
                   QStringLiteral("SET ROLE authenticated;\nSET request.jwt.claim.sub = :'ue';\n"
                                  "SELECT comprobar_pin_admin('9999');"));
        const int cuentas =
            g.paso(Sesion::propietario(), QStringLiteral("SELECT cuenta = :'uc', fallos FROM "
                                                         "quexal_privado.intentos_pin_cuentas;"));
        g.paso(Sesion::propietario(),
               QStringLiteral("DELETE FROM quexal_privado.intentos_pin_cuentas;"));
        const auto r = servidor_.ejecutar(BDDerechos, g);
        QCOMPARE(int(r.size()), g.tamano());
        const auto respuesta = [&r](int i) {
            return r[i].ok ? r[i].salida.trimmed() : r[i].codigo;
        };
        QStringList respuestas, esperadas;
        for (int i = 0; i < 20; ++i) {
            respuestas << respuesta(fallos[i]);
            esperadas << (i < 5 ? QStringLiteral("f") : QStringLiteral("QXPIN"));
        }
        QCOMPARE(respuestas, esperadas);
        QCOMPARE(respuesta(camareroCorrecto), QStringLiteral("QXPIN"));
        QCOMPARE(respuesta(admin), QStringLiteral("t"));
        QCOMPARE(respuesta(encargado), QStringLiteral("t"));
        QCOMPARE(respuesta(aMano), QStringLiteral("42501"));
        QCOMPARE(r[cuentas].lineas(), QStringList{QStringLiteral("t|5")});
    }

    // Each counted wrong PIN past the free ones doubles the wait, up to 15 minutes: the
    // tenth reaches it and the ones after stay there. Each lock's end is moved back here
    // before the next wrong PIN.
    void esperaHastaElTope() {
        const Sesion camarero = Sesion::cuenta(UCamarero);
        Guion g;
        g.variables() = variablesDerechos();
        g.paso(Sesion::propietario(),
               QStringLiteral("DELETE FROM quexal_privado.intentos_pin_cuentas;"));
        for (int i = 0; i < 4; ++i)
            g.paso(camarero, QStringLiteral("SELECT comprobar_pin_admin('9999');"));
        std::vector<int> esperas;
        for (int fallo = 5; fallo <= 12; ++fallo) {
            g.paso(camarero, QStringLiteral("SELECT comprobar_pin_admin('9999');"));
            esperas.push_back(g.paso(
                Sesion::propietario(),
                QStringLiteral("SELECT fallos || ' ' || round(extract(epoch FROM bloqueado_hasta "
                               "- now())) FROM quexal_privado.intentos_pin_cuentas;")));
            g.paso(Sesion::propietario(),
                   QStringLiteral("UPDATE quexal_privado.intentos_pin_cuentas SET "
                                  "bloqueado_hasta = now() - interval '1 s';"));
        }
        g.paso(Sesion::propietario(),
               QStringLiteral("DELETE FROM quexal_privado.intentos_pin_cuentas;"));
        const auto r = servidor_.ejecutar(BDDerechos, g);
        QCOMPARE(int(r.size()), g.tamano());
        QStringList obtenidas;
        for (int i : esperas) obtenidas << r[i].valor();
        QCOMPARE(obtenidas, (QStringList{"5 30", "6 60", "7 120", "8 240", "9 480", "10 900",
                                         "11 900", "12 900"}));
    }

    // Updating a database improves its older stored PINs without any PIN typed: a plain
    // one is derived, the fast SHA-256 wrapped; both still take their own PIN only.
    void formasAntiguasMejoradasAlActualizar() {
        const QString bd = QStringLiteral("pines_antiguos");
        QString error = prepararBase(servidor_, bd, false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto r = servidor_.ejecutar(
            bd,
            QStringLiteral(
                "INSERT INTO empresas (id) VALUES (:'a');\n"
                "INSERT INTO config (empresa_id) VALUES (:'a');\n"
                "INSERT INTO empleados (id, empresa_id, nombre) VALUES (:'ua', :'a', 'Ana');\n"
                "INSERT INTO quexal_privado.pines_admin VALUES (:'a', '2468');\n"
                "INSERT INTO quexal_privado.pines_empleados VALUES (:'ua', '4$abcd$' || "
                "encode(sha256('abcd1234'), 'hex'));\n"),
            Sesion::propietario(), variablesDerechos());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        r = servidor_.ejecutarGuionShell(guionAplicar(), bd);
        QVERIFY2(r.ok, qPrintable(r.describir()));
        r = servidor_.ejecutar(
            bd,
            QStringLiteral(
                "SELECT split_part(forma, '$', 1) || ' ' || (public._qx_pin_coincide(forma, "
                "'2468') IS NOT NULL) || ' ' || (public._qx_pin_coincide(forma, '2469') IS NULL) "
                "FROM quexal_privado.pines_admin;\n"
                "SELECT split_part(forma, '$', 1) || ' ' || (public._qx_pin_coincide(forma, "
                "'1234') IS NOT NULL) || ' ' || (public._qx_pin_coincide(forma, '1235') IS NULL) "
                "|| ' ' || (position(encode(sha256('abcd1234'), 'hex') IN forma) = 0) "
                "FROM quexal_privado.pines_empleados;"),
            Sesion::propietario(), variablesDerechos());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.lineas(), (QStringList{QStringLiteral("pbkdf2_sha256 true true"),
                                          QStringLiteral("pbkdf2_sha256_sha256 true true true")}));
    }

    // A database that already holds a number twice is left as it was: the migration
    // stops and names the repeated numbers.
    void repetidosAntesDeLaClave() {
        const QString bd = QStringLiteral("repetidos");
        QString error = prepararBase(servidor_, bd, false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        auto r = servidor_.ejecutar(
            bd,
            QStringLiteral(
                "DROP INDEX tickets_empresa_numero_key;\n"
                "INSERT INTO empresas (id) VALUES (:'a');\n"
                "INSERT INTO tickets (id, empresa_id, numero) VALUES (gen_random_uuid(), "
                ":'a', 'T2026/0007'), (gen_random_uuid(), :'a', 'T2026/0007');\n"),
            Sesion::propietario(), variablesDerechos());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        r = servidor_.ejecutarGuionShell(guionAplicar(), bd);
        QVERIFY(!r.ok);
        QVERIFY2(r.errores.contains(QStringLiteral("T2026/0007 (2 veces)")), qPrintable(r.errores));
        QCOMPARE(servidor_.ejecutar(bd, QStringLiteral("SELECT count(*) FROM tickets;")).valor(),
                 QStringLiteral("2"));
    }
};

QTEST_GUILESS_MAIN(TestPgDerechos)
#include "test_pg_derechos.moc"
