// The hosted database's migrations on a real PostgreSQL 15: what they grant and to
// whom, the realtime publication, the storage buckets and their policies, and how they
// apply (with or without storage, again over themselves, all or nothing).

#include "core/backend/pg/base_quexal.h"
#include "support/soporte.h"

#include <QDir>
#include <QTest>

using namespace qxtest::pg;

namespace {

// Applies the migrations to several databases of one server and asks the PostgreSQL catalogs and
// the storage tables what came out. con_storage and sin_storage are prepared once in initTestCase
// and shared; the cases that need another starting point prepare a database of their own. Most
// checks go through valor, which turns a failed query into text, so an error shows up as a wrong
// value in the comparison. The storage cases instead run under a chosen role and account, against
// the companies, employees and objects seeded in con_storage.
const QString CON_STORAGE = QStringLiteral("con_storage");
const QString SIN_STORAGE = QStringLiteral("sin_storage");
const QString EAPgMigraciones =
    QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");  // company A
const QString EBPgMigraciones =
    QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000b");  // company B
const QString UAPgMigraciones =
    QStringLiteral("0a000000-0000-4000-8000-0000000000a1");  // account of A
const QString UBPgMigraciones =
    QStringLiteral("0b000000-0000-4000-8000-0000000000b1");  // account of B
const QString UXPgMigraciones =
    QStringLiteral("0c000000-0000-4000-8000-0000000000c1");  // account without employee row

// Compared as one string with the output of string_agg, so it must stay in alphabetical order,
// with commas and no spaces. A table added to the publication needs its name inserted here at its
// sorted place.
const QString TABLAS_EN_TIEMPO_REAL = QStringLiteral(
    "cajas,clientes,cocina_mesas,cocina_pedidos,config,empleados,familias,pedidos_citas,"
    "productos,reparaciones,series,tickets_comandero");

// What the migrations leave, in one line per aspect, to compare before and after.
const QString HUELLA = QStringLiteral(
    "SELECT count(*) FROM pg_policy;\n"
    "SELECT string_agg(polname || '@' || polrelid::regclass::text, ',' ORDER BY "
    "polrelid::regclass::text, polname) FROM pg_policy;\n"
    "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_publication_tables WHERE pubname "
    "= 'supabase_realtime';\n"
    "SELECT string_agg(relname || ':' || relacl::text, ',' ORDER BY relname) FROM pg_class"
    " WHERE relnamespace = 'public'::regnamespace AND relkind = 'r';\n"
    "SELECT string_agg(id || ':' || public, ',' ORDER BY id) FROM storage.buckets;\n");

}  // namespace

// Qt Test runs initTestCase first and fills each _data table before the slot of the same name. The
// slots share one server and, for the most part, its two common databases, so a case that must
// start from a different state uses a new database name.
class TestPgMigraciones : public QObject {
    Q_OBJECT

    ServidorPg servidor_;

    // Returns the trimmed output, or a text starting with "¡error!" when the query fails.
    // Comparisons then fail with the cause in view, and seAplicanDeNuevo looks for that prefix. A
    // NULL result comes back as an empty string, which permisos relies on.
    QString valor(const QString &bd, const QString &sql, const Sesion &s = {},
                  const Variables &vars = {}) {
        const auto r = servidor_.ejecutar(bd, sql, s, vars);
        if (!r.ok) return QStringLiteral("¡error! ") + r.describir();
        return r.salida.trimmed();
    }

private Q_SLOTS:
    void initTestCase() {
        qx::sqlite::Esquema esquema;
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, CON_STORAGE, true, esquema));
        // Without storage the buckets are left out and everything else applies.
        const QString error = prepararBase(servidor_, SIN_STORAGE, false);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        // Seeded as the owner because some of these rows are ones an account may not write, such
        // as the object in "otro". Each company gets one employee and one product photo; A also
        // has a file in the foreign bucket and a repair photo. The :'a' forms are psql variables,
        // which are put in as quoted literals. UXPgMigraciones gets no employee on purpose.
        const auto r = servidor_.ejecutar(
            CON_STORAGE,
            QStringLiteral(
                "INSERT INTO empresas (id, nombre) VALUES (:'a', 'Alfa'), (:'b', 'Beta');\n"
                "INSERT INTO empleados (id, empresa_id, nombre) VALUES (:'ua', :'a', 'Ana'), "
                "(:'ub', :'b', 'Bea');\n"
                "INSERT INTO storage.buckets (id, name, public) VALUES ('otro', 'otro', false);\n"
                "INSERT INTO storage.objects (bucket_id, name) VALUES ('productos', :'a' || "
                "'/foto.jpg'),"
                " ('productos', :'b' || '/foto.jpg'), ('otro', :'a' || '/privado.txt'),"
                " ('reparaciones', :'a' || '/r1/foto_0_1.jpg');\n"),
            Sesion::propietario(),
            {{QStringLiteral("a"), EAPgMigraciones},
             {QStringLiteral("b"), EBPgMigraciones},
             {QStringLiteral("ua"), UAPgMigraciones},
             {QStringLiteral("ub"), UBPgMigraciones}});
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // Grants and function settings that must hold on every table and procedure; each
    // query lists what breaks the rule, so it must come back empty.
    void permisos_data() {
        QTest::addColumn<QString>("infractores");
        // Common tail of the table queries: the ordinary tables of the public schema. It ends
        // inside the WHERE so that each row can add its own condition with AND.
        const QString tablas = QStringLiteral(
            " FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r'");
        // Policies have no effect on a table until row security is switched on, so a table with
        // the flag off is listed here even if it has policies.
        QTest::newRow("row security en cada tabla")
            << QStringLiteral("SELECT string_agg(relname, ',')") + tablas +
                   QStringLiteral(" AND NOT c.relrowsecurity;");
        // With a list of privileges, has_table_privilege is true as soon as one of them is held,
        // so a single stray grant is enough to list the table.
        QTest::newRow("anon no tiene ninguna tabla")
            << QStringLiteral("SELECT string_agg(relname, ',')") + tablas +
                   QStringLiteral(" AND has_table_privilege('anon', c.oid, "
                                  "'SELECT,INSERT,UPDATE,DELETE,TRUNCATE,REFERENCES,TRIGGER');");
        // TRUNCATE is not subject to row security: an account holding it could empty a table with
        // the rows of every company.
        QTest::newRow("authenticated sin TRUNCATE")
            << QStringLiteral("SELECT string_agg(relname, ',')") + tablas +
                   QStringLiteral(" AND has_table_privilege('authenticated', c.oid, "
                                  "'TRUNCATE,REFERENCES,TRIGGER');");
        QTest::newRow("service_role lo tiene todo")
            << QStringLiteral("SELECT string_agg(relname, ',')") + tablas +
                   QStringLiteral(" AND NOT has_table_privilege('service_role', c.oid, "
                                  "'SELECT,INSERT,UPDATE,DELETE');");
        // prosecdef marks functions that run with their owner's rights; with a search_path left
        // open, the caller could influence which objects their names resolve to. proconfig is NULL
        // when a function has no settings, and without the coalesce the condition would be NULL
        // too and the function would go unlisted.
        QTest::newRow("funciones con search_path fijo") << QStringLiteral(
            "SELECT string_agg(proname, ',') FROM pg_proc WHERE pronamespace = "
            "'public'::regnamespace"
            " AND prosecdef AND NOT coalesce(proconfig @> ARRAY['search_path=\"\"'], false);");
        // Only the two procedures of the public tracking page, which check the phone.
        QTest::newRow("anon no llama a ninguna otra función")
            << QStringLiteral("SELECT string_agg(proname, ',') FROM pg_proc WHERE pronamespace = "
                              "'public'::regnamespace"
                              " AND has_function_privilege('anon', oid, 'EXECUTE')"
                              " AND proname NOT IN ('consultar_seguimiento_reparacion',"
                              " 'aceptar_presupuesto_reparacion');");
        // The cast to regprocedure raises an error if a signature does not exist, so a function
        // that was renamed or given other parameters fails this row as well, through the error
        // text of valor.
        QTest::newRow("authenticated llama a las suyas")
            << QStringLiteral("SELECT string_agg(f, ',') FROM unnest(ARRAY['mi_empresa_id()', "
                              "'consumir_numero(uuid,text,uuid)',"
                              " 'consumir_numero_serie(uuid,uuid)',"
                              " 'consumir_numero_presupuesto(uuid,uuid)',"
                              " 'incrementar_caja(uuid,double precision,text,uuid)',"
                              " 'cobrar_ticket(uuid,jsonb,text,uuid,text,uuid,uuid,text)']) AS f"
                              " WHERE NOT has_function_privilege('authenticated', ('public.' || "
                              "f)::regprocedure, 'EXECUTE');");
        // The forms without an idempotency key were replaced: two forms would make every
        // call that leaves the key out ambiguous.
        QTest::newRow("sin firmas sin clave")
            << QStringLiteral("SELECT string_agg(f, ',') FROM unnest(ARRAY["
                              "'consumir_numero(uuid,text)', 'consumir_numero_serie(uuid)',"
                              " 'incrementar_caja(uuid,double precision,text)']) AS f"
                              " WHERE to_regprocedure('public.' || f) IS NOT NULL;");
    }
    // string_agg over no rows gives NULL, which arrives as an empty string: nobody breaks the
    // rule. A query that fails returns its error text instead and cannot pass as empty.
    void permisos() {
        QFETCH(QString, infractores);
        QCOMPARE(valor(CON_STORAGE, infractores), QString());
        QCOMPARE(valor(SIN_STORAGE, infractores), QString());
    }

    // The publication does not depend on storage, so both databases must give the same two lists.
    void publicacionYFilasCompletas() {
        for (const QString &bd : {CON_STORAGE, SIN_STORAGE}) {
            QCOMPARE(
                valor(bd, QStringLiteral(
                              "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM "
                              "pg_publication_tables"
                              " WHERE pubname = 'supabase_realtime' AND schemaname = 'public';")),
                TABLAS_EN_TIEMPO_REAL);
            // The kitchen rows travel whole on updates and deletes; the rest by key.
            QCOMPARE(valor(bd, QStringLiteral(
                                   "SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class"
                                   " WHERE relnamespace = 'public'::regnamespace AND relkind = 'r' "
                                   "AND relreplident = 'f';")),
                     QStringLiteral("cocina_mesas,cocina_pedidos,tickets_comandero"));
        }
        // Confirms that this database really has no storage schema; otherwise the checks made on
        // it would repeat those of the other. to_regnamespace returns NULL for a missing schema
        // instead of failing.
        QCOMPARE(valor(SIN_STORAGE, QStringLiteral("SELECT to_regnamespace('storage') IS NULL;")),
                 QStringLiteral("t"));
    }

    // A project may already have the publication, empty or for all tables.
    void publicacionPrevia_data() {
        // Each row has its own database, since the publication must already be there when the
        // migrations run.
        QTest::addColumn<QString>("bd");
        QTest::addColumn<QString>("previa");
        QTest::addColumn<QString>("tablas");
        // An existing publication without tables has to end up with the same list as a new one.
        QTest::newRow("vacía") << "previa_vacia"
                               << "CREATE PUBLICATION supabase_realtime;" << TABLAS_EN_TIEMPO_REAL;
        // PostgreSQL does not let single tables be added to a publication made FOR ALL TABLES, so
        // the migrations have to cope with it as it is. The word "todas" is a mark that
        // publicacionPrevia replaces with the real list.
        QTest::newRow("de todas las tablas")
            << "previa_todas"
            << "CREATE PUBLICATION supabase_realtime FOR ALL TABLES;"
            << "todas";
    }
    void publicacionPrevia() {
        QFETCH(QString, bd);
        QFETCH(QString, previa);
        QFETCH(QString, tablas);
        const QString error = prepararBase(servidor_, bd, false, previa);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString publicadas = valor(
            bd,
            QStringLiteral(
                "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_publication_tables"
                " WHERE pubname = 'supabase_realtime' AND schemaname = 'public';"));
        // The expected list is read from the catalog of the same database, so a new table needs no
        // change here.
        if (tablas == QStringLiteral("todas"))
            QCOMPARE(
                publicadas,
                valor(bd, QStringLiteral(
                              "SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class"
                              " WHERE relnamespace = 'public'::regnamespace AND relkind = 'r';")));
        else
            QCOMPARE(publicadas, tablas);
    }

    // Who may write and list which object: an account only under its company's folder of
    // the three buckets, never with a ".." segment; anon lists nothing; nobody deletes.
    void almacenamiento_data() {
        // The role travels as an int, which QTest can store without registering the enum;
        // almacenamiento casts it back.
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");  // the output, or "error <SQLSTATE>"
        const int cuenta = int(Sesion::Rol::Autenticado), anonimo = int(Sesion::Rol::Anonimo),
                  dueno = int(Sesion::Rol::Propietario);
        // The bucket is put between quotes but nombre is not: it is an SQL expression, so ":'a' ||
        // '/p1.jpg'" is joined by the server into A's id followed by /p1.jpg.
        auto subir = [](const char *bucket, const char *nombre) {
            return QStringLiteral(
                       "INSERT INTO storage.objects (bucket_id, name) VALUES ('%1', %2);")
                .arg(QLatin1String(bucket), QLatin1String(nombre));
        };
        // Row security hides rows from an UPDATE or DELETE without raising an error, so success
        // alone says nothing. Counting the RETURNING rows tells 1 touched from 0. The statement
        // must come without its semicolon, as it goes inside the WITH.
        auto afectadas = [](const QString &sentencia) {
            return QStringLiteral("WITH x AS (%1 RETURNING 1) SELECT count(*) FROM x;")
                .arg(sentencia);
        };

        // An accepted INSERT leaves no output, hence the empty expected text.
        QTest::newRow("foto de producto en su carpeta")
            << cuenta << UAPgMigraciones << subir("productos", ":'a' || '/p1.jpg'") << "";
        QTest::newRow("logo en su carpeta")
            << cuenta << UAPgMigraciones << subir("logos", ":'a' || '/logo.png'") << "";
        QTest::newRow("foto de reparación en su carpeta")
            << cuenta << UAPgMigraciones
            << subir("reparaciones", ":'a' || '/r1/foto_0_1700000000000.jpg'") << "";
        // A new row that breaks a policy raises 42501, unlike the hidden rows of the UPDATE cases
        // further down, which only count as 0.
        QTest::newRow("en la carpeta de otra empresa")
            << cuenta << UAPgMigraciones << subir("productos", ":'b' || '/p1.jpg'")
            << "error 42501";
        // The name is A's id followed directly by .jpg: it starts with the right id but lies in no
        // folder.
        QTest::newRow("sin carpeta")
            << cuenta << UAPgMigraciones << subir("productos", ":'a' || '.jpg'") << "error 42501";
        // The first folder is A's id plus an x. A plain prefix comparison would accept it; the
        // whole segment has to match.
        QTest::newRow("carpeta que solo empieza igual")
            << cuenta << UAPgMigraciones << subir("productos", ":'a' || 'x/p1.jpg'")
            << "error 42501";
        // The folder is right and only the bucket is wrong, so this row shows that the policy
        // looks at the bucket too.
        QTest::newRow("en otro bucket")
            << cuenta << UAPgMigraciones << subir("otro", ":'a' || '/p1.jpg'") << "error 42501";
        // The account is signed in but has no row in empleados, so no company folder counts as its
        // own.
        QTest::newRow("cuenta sin empleado")
            << cuenta << UXPgMigraciones << subir("productos", ":'a' || '/p2.jpg'")
            << "error 42501";
        QTest::newRow("anónimo") << anonimo << "" << subir("productos", ":'a' || '/p3.jpg'")
                                 << "error 42501";
        // Setting name to itself changes nothing in the object but still has to pass the rules for
        // UPDATE.
        QTest::newRow("reemplaza lo suyo")
            << cuenta << UAPgMigraciones
            << afectadas(QStringLiteral(
                   "UPDATE storage.objects SET name = name WHERE name = :'a' || '/foto.jpg'"))
            << "1";
        QTest::newRow("no reemplaza lo ajeno")
            << cuenta << UAPgMigraciones
            << afectadas(QStringLiteral(
                   "UPDATE storage.objects SET name = name WHERE name = :'b' || '/foto.jpg'"))
            << "0";
        // The old row is A's own, so it is found; the refusal comes from the new name, which lies
        // in B's folder. That is why this gives an error and not a count of 0.
        QTest::newRow("no lo mueve a otra empresa")
            << cuenta << UAPgMigraciones
            << QStringLiteral("UPDATE storage.objects SET name = :'b' || '/robada.jpg' WHERE name "
                              "= :'a' || '/foto.jpg';")
            << "error 42501";
        // Even its own file stays: with no row open to deletion, the DELETE succeeds and touches
        // none.
        QTest::newRow("no borra")
            << cuenta << UAPgMigraciones
            << afectadas(
                   QStringLiteral("DELETE FROM storage.objects WHERE name = :'a' || '/foto.jpg'"))
            << "0";
        // Listing names: an account sees only its company's folder, anon nothing (public
        // files are still served by their address, which reads no row).
        const QString listar = QStringLiteral(
            "SELECT coalesce(string_agg(bucket_id || ':' || replace(replace(name, :'a', 'A'), "
            ":'b', 'B'), ',' ORDER BY name), '-')"
            " FROM storage.objects WHERE name LIKE '%/foto.jpg' OR name LIKE '%/privado.txt';");
        QTest::newRow("anónimo no lista") << anonimo << "" << listar << "-";
        // Three seeded objects match the pattern of listar. B's photo is hidden for its folder,
        // and privado.txt for its bucket although it lies under A's id. The uploads of the rows
        // above have other file names, so they cannot alter this list.
        QTest::newRow("A lista lo suyo")
            << cuenta << UAPgMigraciones << listar << "productos:A/foto.jpg";
        QTest::newRow("B lista lo suyo")
            << cuenta << UBPgMigraciones << listar << "productos:B/foto.jpg";
        QTest::newRow("cuenta sin empleado no lista") << cuenta << UXPgMigraciones << listar << "-";
        // A ".." segment could lead out of the company's folder once the name is resolved.
        QTest::newRow("sube a otra empresa")
            << cuenta << UAPgMigraciones << subir("productos", ":'a' || '/../' || :'b' || '/p.jpg'")
            << "error 42501";
        // The two ".." segments undo x and then A's id, so the name would resolve to B's id
        // followed by /p.jpg although it begins in A's folder.
        QTest::newRow("sube desde una subcarpeta")
            << cuenta << UAPgMigraciones
            << subir("logos", ":'a' || '/x/../../' || :'b' || '/p.jpg'") << "error 42501";
        // Here ".." is the last segment and no slash follows it, so a search for "/../" alone
        // would miss it.
        QTest::newRow("termina en ..")
            << cuenta << UAPgMigraciones << subir("logos", ":'a' || '/x/..'") << "error 42501";
        // "v1..2" and "a..b.png" contain two dots but are not ".." as a whole segment, so they
        // must be accepted.
        QTest::newRow("puntos dentro de un nombre")
            << cuenta << UAPgMigraciones << subir("logos", ":'a' || '/v1..2/a..b.png'") << "";
        // The rule on ".." must hold for UPDATE as well, or a file uploaded under a good name
        // could be renamed into a bad one.
        QTest::newRow("no lo renombra subiendo")
            << cuenta << UAPgMigraciones
            << QStringLiteral("UPDATE storage.objects SET name = :'a' || '/../' || :'b' || "
                              "'/r.jpg' WHERE name = :'a' || '/foto.jpg';")
            << "error 42501";
        // The repairs' photos are private: the public address serves nothing (the bucket
        // is not public) and only the company's own accounts read the object with their
        // session; the tracking page hands out signed addresses.
        QTest::newRow("buckets públicos")
            << dueno << ""
            << QStringLiteral(
                   "SELECT string_agg(id || ':' || public, ',' ORDER BY id) FROM storage.buckets;")
            << "logos:true,otro:false,productos:true,reparaciones:false";
        // Counting gives 0 when the row is hidden and 1 when it can be read, so every reader gets
        // a definite answer about the photo seeded in initTestCase.
        const QString leerFoto =
            QStringLiteral("SELECT count(*) FROM storage.objects WHERE bucket_id = 'reparaciones'"
                           " AND name = :'a' || '/r1/foto_0_1.jpg';");
        QTest::newRow("anónimo no lee la foto de una reparación")
            << anonimo << "" << leerFoto << "0";
        QTest::newRow("A lee su foto con su sesión")
            << cuenta << UAPgMigraciones << leerFoto << "1";
        QTest::newRow("B no lee la foto de A") << cuenta << UBPgMigraciones << leerFoto << "0";
        QTest::newRow("cuenta sin empleado no lee la foto")
            << cuenta << UXPgMigraciones << leerFoto << "0";
    }
    // Runs one statement as the given role and account. Both company ids are passed as variables
    // to every case, whether or not its SQL uses them. A failure is reduced to its SQLSTATE, so
    // the wording of the message does not matter.
    void almacenamiento() {
        QFETCH(int, rol);
        QFETCH(QString, uid);
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        const auto r = servidor_.ejecutar(
            CON_STORAGE, sql, Sesion{static_cast<Sesion::Rol>(rol), uid},
            {{QStringLiteral("a"), EAPgMigraciones}, {QStringLiteral("b"), EBPgMigraciones}});
        QCOMPARE(r.ok ? r.salida.trimmed() : QStringLiteral("error ") + r.codigo, esperado);
    }

    // The numbered files apply again over themselves and leave the same policies,
    // grants, publication and buckets.
    void seAplicanDeNuevo() {
        const QString antes = valor(CON_STORAGE, HUELLA);
        // If the query failed in the same way before and after, the two error texts would be equal
        // and the final comparison would pass.
        QVERIFY(!antes.startsWith(QStringLiteral("¡error!")));
        // Sorted by name, so the numbered files are applied in the order of their numbers.
        const auto archivos = QDir(carpetaMigraciones())
                                  .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        // An empty list from a wrong folder would skip the loop, and the fingerprint would then
        // match without anything having been applied.
        QVERIFY(archivos.size() >= 4);
        for (const QString &a : archivos) {
            const auto r =
                servidor_.ejecutarArchivo(CON_STORAGE, carpetaMigraciones() + QLatin1Char('/') + a);
            QVERIFY2(r.ok, qPrintable(a + QStringLiteral(": ") + r.errores));
        }
        QCOMPARE(valor(CON_STORAGE, HUELLA), antes);
    }

    // A table that no rule covers stops the migration, and nothing of it stays.
    void tablaSinReglaLoDeshaceTodo() {
        // A database of its own, because its migration is meant to fail and the common ones must
        // stay complete.
        const QString bd = QStringLiteral("sin_regla");
        const QString error =
            prepararBase(servidor_, bd, false,
                         QStringLiteral("CREATE TABLE public.suelta (id integer PRIMARY KEY);"));
        // The message has to name the table, which shows that the migration stopped for this
        // reason and not for some other error.
        QVERIFY2(error.contains(QStringLiteral("Tablas sin regla de acceso: suelta")),
                 qPrintable(error));
        // Both lookups return NULL for something that does not exist, so "t|t" means that neither
        // the table nor the function was left behind.
        QCOMPARE(valor(bd, QStringLiteral("SELECT to_regclass('public.empresas') IS NULL, "
                                          "to_regproc('public.mi_empresa_id') IS NULL;")),
                 QStringLiteral("t|t"));
    }
};

// No window is needed, so main is generated with a core application only.
QTEST_GUILESS_MAIN(TestPgMigraciones)
#include "test_pg_migraciones.moc"
