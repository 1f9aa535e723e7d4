// Clients: the tax-number check, the list filters, counts, the duplicate check and the
// return of a deleted client; every write stays inside the company.

#include "shared/repositories/cliente_repository.h"
#include "shared/repositories/estado_clientes.h"

#include "banco.h"

#include <QTest>

using qx::Cliente;
using qx::ClienteRepository;
using qx::Json;
using qxtest::Banco;
using qxtest::esperar;

namespace {

// Only builds the row; the caller inserts it or hands it to the filter. The id is generated here,
// so a test that needs it reads it back from the returned object. `activo` is a Json so that a
// null can be given, and a null `nif` means no tax number.
Json filaCliente(const std::string &empresa, const std::string &nombre, Json activo = true,
                 bool proveedor = false, Json nif = Json()) {
    Json f{{"id", qx::nuevoUuid()}, {"empresa_id", empresa}, {"nombre", nombre}};
    f["activo"] = activo;
    f["es_proveedor"] = proveedor;
    f["nif"] = nif;
    return f;
}

}  // namespace

// Each test that touches the database makes its own Banco, and the row counts rely on it starting
// without clients.
class TestClienteRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validarNif_data() {
        QTest::addColumn<QString>("nif");
        QTest::addColumn<bool>("valido");
        // An empty number is accepted, but one made only of blanks is not: the check does not
        // treat blanks as empty.
        QTest::newRow("vacío") << "" << true;
        QTest::newRow("blancos") << "   " << false;
        // 12345678 % 23 is 14, which gives Z.
        QTest::newRow("dni") << "12345678Z" << true;
        QTest::newRow("dni minúsculas y guion") << "12345678-z" << true;
        QTest::newRow("dni otra letra") << "12345678A" << false;
        QTest::newRow("nie Y") << "Y1234567X" << true;  // 11234567 % 23 -> X
        QTest::newRow("nie X") << "X1234567L" << true;  // 01234567 % 23 -> L
        // For 9876543 the doubled odd positions give 9+5+1+6 = 21 and the even ones 8+6+4 = 18.
        // The sum is 39, so the control is 1, or A as a letter. The rows down to "cif mal" use
        // this: B takes only the digit, while G takes the letter.
        QTest::newRow("cif dígito") << "B98765431" << true;
        QTest::newRow("cif de sociedad con letra") << "B9876543A" << false;
        QTest::newRow("cif letra") << "G9876543A" << true;
        QTest::newRow("cif otra letra inicial") << "Q5881850A" << true;
        QTest::newRow("cif mal") << "B98765430" << false;
        // The control digit is right for these seven digits, so only the initial letter can cause
        // the refusal.
        QTest::newRow("cif letra inicial no admitida") << "I98765431" << false;
        // A sum of 0 has to give control 0, whose letter is J, and not 10.
        QTest::newRow("cif N") << "N0000000J" << true;
        // K, L and M carry the DNI letter of their seven digits (1234567 % 23 -> L).
        QTest::newRow("K") << "K1234567L" << true;
        QTest::newRow("L") << "L1234567L" << true;
        QTest::newRow("M minúsculas y guiones") << "m-1234567-l" << true;
        QTest::newRow("K con ceros") << "K0012345V" << true;  // 12345 % 23 -> V
        QTest::newRow("K otra letra") << "K1234567A" << false;
        // 1234567 adds up to 26 under the CIF rule, giving control 4 or letter D. This row and the
        // next carry exactly those, so they fail only if K, L and M are kept out of that rule.
        QTest::newRow("L con la letra de CIF") << "L1234567D" << false;
        QTest::newRow("M con el dígito de CIF") << "M12345674" << false;
        QTest::newRow("forma rara") << "1234" << false;
        QTest::newRow("puntos") << "12.345.678-Z" << true;
        // Dots and hyphens are dropped before checking, but other signs are not, so the slash
        // makes the number invalid.
        QTest::newRow("carácter extraño") << "12345678/Z" << false;
    }
    void validarNif() {
        QFETCH(QString, nif);
        QFETCH(bool, valido);
        QCOMPARE(Cliente::validarNif(nif.toStdString()), valido);
    }

    void filtrosDeLaLista() {
        Json filas = Json::array();
        // i = 0 gives "Z cliente" and i = 24 gives "B cliente", the reverse of the order expected
        // back.
        for (int i = 0; i < 25; ++i)
            filas.push_back(filaCliente("e", std::string(1, char('Z' - i)) + " cliente"));
        filas.push_back(filaCliente("e", "Zz nulo", Json()));
        filas.push_back(filaCliente("e", "Proveedor sa", true, true));
        // The stream delivers them Z to A; they are put A to Z before the first 20 are kept.
        auto todos = ClienteRepository::filtrar(filas, std::nullopt, false);
        QCOMPARE(todos.size(), 20u);
        QCOMPARE(QString::fromStdString(todos[0].nombre), QString("B cliente"));
        // B to P fill positions 0 to 14, the supplier comes after "P cliente", and Q to T take 16
        // to 19.
        QCOMPARE(QString::fromStdString(todos[15].nombre), QString("Proveedor sa"));
        QCOMPARE(QString::fromStdString(todos[19].nombre), QString("T cliente"));
        // The search ignores case and matches inside the name, across the blank as well.
        const auto conB = ClienteRepository::filtrar(filas, std::string("b c"), false);
        QCOMPARE(conB.size(), 1u);
        const auto provs = ClienteRepository::filtrar(filas, std::nullopt, true);
        QCOMPARE(provs.size(), 1u);
        QVERIFY(provs[0].esProveedor);
        // The limit of 20 applies to the list without a search: all 25 matches come back here.
        QCOMPARE(ClienteRepository::filtrar(filas, std::string("cliente"), false).size(), 25u);
    }

    // Names sort as a reader expects: case and accents ignored, "ñ" after "n".
    void ordenAlfabetico() {
        Json filas = Json::array();
        // By bytes, "álvaro" and "Ñandú" would fall after "Zoe". If "ñ" were read as a plain "n",
        // "Ñandú" would come before "Nube".
        for (const char *n : {"oscar", "Ñandú", "Nube", "Beatriz", "álvaro", "alberto", "Zoe"})
            filas.push_back(filaCliente("e", n));
        QStringList nombres;
        for (const Cliente &c : ClienteRepository::filtrar(filas, std::nullopt, false))
            nombres << QString::fromStdString(c.nombre);
        QCOMPARE(nombres,
                 (QStringList{"alberto", "álvaro", "Beatriz", "Nube", "Ñandú", "oscar", "Zoe"}));
    }

    void streamEntrega() {
        Banco b;
        esperar(b.backend.insert("clientes", filaCliente(b.empresa, "Ana")));
        ClienteRepository repo(b.backend, b.empresa);
        auto flujo = repo.streamClientes(std::nullopt, false);
        std::vector<Cliente> ultima;
        // Declared after `ultima`, so it is destroyed before the vector the callback writes to.
        QObject ctx;
        flujo->escuchar(&ctx, [&](const std::vector<Cliente> &l) { ultima = l; });
        QTRY_COMPARE(ultima.size(), 1u);
        esperar(b.backend.insert("clientes", filaCliente(b.empresa, "Bea")));
        // Each delivery carries the whole list, not just the new client, so the callback can
        // simply replace what it had.
        QTRY_COMPARE(ultima.size(), 2u);
        QCOMPARE(QString::fromStdString(ultima[0].nombre), QString("Ana"));
    }

    // The shared search text and suppliers flag narrow the live list; the counts leave
    // the suppliers out of the clients; no company, no list.
    void estadoCompartido() {
        Banco b;
        esperar(b.backend.insert("clientes", filaCliente(b.empresa, "Ana")));
        esperar(b.backend.insert("clientes", filaCliente(b.empresa, "Bea")));
        esperar(b.backend.insert("clientes", filaCliente(b.empresa, "Pinturas", true, true)));
        // Inactive, so it must be missing from the lists and from both counts below.
        esperar(b.backend.insert("clientes", filaCliente(b.empresa, "Baja", false)));
        qx::Repositorios repos(b.backend);
        QProperty<std::string> empresa;
        qx::EstadoClientes filtros;
        qx::ClientesEnVivo vivo(repos, empresa, filtros);
        QVERIFY(vivo.estado.value().cargando);
        const auto nombres = [&] {
            QStringList r;
            // There is no value while loading; the empty list lets the QTRY checks keep polling
            // instead of dereferencing nothing.
            for (const Cliente &c : vivo.estado.value().valor.value_or(std::vector<Cliente>{}))
                r << QString::fromStdString(c.nombre);
            return r;
        };
        empresa = b.empresa;
        QTRY_COMPARE(nombres(), (QStringList{"Ana", "Bea", "Pinturas"}));
        filtros.busqueda = std::string("BE");
        QTRY_COMPARE(nombres(), QStringList{"Bea"});
        // An empty text means no search, so only the suppliers flag narrows the next list.
        filtros.busqueda = std::string();
        filtros.soloProveedores = true;
        QTRY_COMPARE(nombres(), QStringList{"Pinturas"});
        filtros.restablecer();
        QTRY_COMPARE(nombres().size(), 3);
        qx::ConteoClientes conteo(repos, b.empresa);
        QTRY_VERIFY(conteo.valor.value().has_value());
        // Clients first, then suppliers: Ana and Bea make 2, Pinturas makes 1.
        QVERIFY(*conteo.valor.value() == std::make_pair(2, 1));
        empresa = std::string();
        QVERIFY(vivo.estado.value().cargando);
    }

    void crearYReactivar() {
        Banco b;
        ClienteRepository repo(b.backend, b.empresa);
        // This number fails validarNif, whose control digit here would be 1, and the repository
        // still stores it: creating a client does not validate its number.
        Json borrado = filaCliente(b.empresa, "Viejo", false, false, "B98765430");
        esperar(b.backend.insert("clientes", borrado));
        Cliente nuevo;
        nuevo.id = qx::nuevoUuid();
        nuevo.nombre = "Nuevo";
        // Blanks and lower case must not hide the match with the deleted row.
        nuevo.nif = " b98765430 ";
        esperar(repo.crear(nuevo));
        // Still one row: the deleted client was rewritten in place, under its old id, instead of a
        // new one being inserted.
        QCOMPARE(b.filas("clientes").size(), 1u);
        const Json f = b.fila("clientes", borrado["id"].get<std::string>());
        QCOMPARE(f["nombre"], Json("Nuevo"));
        QCOMPARE(f["activo"], Json(true));
        // Its tax number now belongs to an active client: a second row.
        Cliente otro = nuevo;
        otro.id = qx::nuevoUuid();
        otro.nif = "B98765430";
        esperar(repo.crear(otro));
        QCOMPARE(b.filas("clientes").size(), 2u);
        QVERIFY(esperar(repo.contarActivos()) == std::make_pair(2, 0));
    }

    // Tax numbers are written and compared in one canonical form, whatever was typed.
    void nifCanonico() {
        Banco b;
        ClienteRepository repo(b.backend, b.empresa);
        Cliente c;
        c.id = qx::nuevoUuid();
        c.nombre = "Sol";
        c.nif = " b-1234567 8";
        // The returned id is that of the row written, here the client's own because no deleted row
        // had its number.
        QCOMPARE(esperar(repo.crear(c)), c.id);
        QCOMPARE(b.fila("clientes", c.id)["nif"], Json("B12345678"));
        QVERIFY(esperar(repo.nifExiste("b-1234567 8")));
        QVERIFY(esperar(repo.nifExiste("B.12345678")));
        // Leaving out the client's own id lets it be edited without being reported as its own
        // duplicate.
        QVERIFY(!esperar(repo.nifExiste("B12345678", c.id)));
        c.nif = "12.345.678-z";
        esperar(repo.actualizar(c));
        QCOMPARE(b.fila("clientes", c.id)["nif"], Json("12345678Z"));
        // Nothing remains once blanks and hyphens are removed, and that is stored as null, not as
        // an empty text.
        c.nif = " - ";
        esperar(repo.actualizar(c));
        QVERIFY(b.fila("clientes", c.id)["nif"].is_null());

        // A deleted client typed differently is brought back under its own id.
        Json borrado = filaCliente(b.empresa, "Viejo", false, false, "B98765431");
        esperar(b.backend.insert("clientes", borrado));
        Cliente nuevo;
        nuevo.id = qx::nuevoUuid();
        nuevo.nombre = "Vuelve";
        nuevo.nif = "b-9876543 1";
        // The id returned is the old row's, not `nuevo.id`, so a caller must go on with the
        // returned one.
        QCOMPARE(esperar(repo.crear(nuevo)), borrado["id"].get<std::string>());
        QCOMPARE(b.filas("clientes").size(), 2u);
        QCOMPARE(b.fila("clientes", borrado["id"].get<std::string>())["nif"], Json("B98765431"));
    }

    void nifExiste() {
        Banco b;
        ClienteRepository repo(b.backend, b.empresa);
        Json borrado = filaCliente(b.empresa, "Viejo", false, false, "B98765430");
        esperar(b.backend.insert("clientes", borrado));
        // A deactivated client still counts as holding its number.
        QVERIFY(esperar(repo.nifExiste(" b98765430")));
        std::optional<std::string> excluir = borrado["id"].get<std::string>();
        QVERIFY(!esperar(repo.nifExiste("B98765430", excluir)));
        QVERIFY(!esperar(repo.nifExiste("12345678Z")));
    }

    // Reads and writes by id never reach another company's client.
    void otraEmpresa() {
        Banco b;
        Json ajeno = filaCliente(b.empresa, "Ajeno");
        esperar(b.backend.insert("clientes", ajeno));
        const std::string id = ajeno["id"].get<std::string>();
        ClienteRepository otra(b.backend, qx::nuevoUuid());
        QVERIFY(!esperar(otra.buscarPorId(id)).has_value());
        // Completes without raising even though no row of that company matches; the next line
        // shows that nothing changed.
        esperar(otra.desactivar(id));
        QCOMPARE(b.fila("clientes", id)["activo"], Json(true));
        // The same calls from the owning company succeed, which ties the results above to the
        // company filter and not to a wrong id.
        ClienteRepository repo(b.backend, b.empresa);
        QVERIFY(esperar(repo.buscarPorId(id)).has_value());
        QVERIFY(!esperar(repo.buscarPorId(qx::nuevoUuid())).has_value());
        // Deactivating keeps the row and only clears its flag, which is what lets crear bring a
        // client back later.
        esperar(repo.desactivar(id));
        QCOMPARE(b.fila("clientes", id)["activo"], Json(false));
    }
};

QTEST_GUILESS_MAIN(TestClienteRepository)
#include "test_cliente_repository.moc"
