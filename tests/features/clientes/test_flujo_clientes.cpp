// The client area as the program composes it: the picker opened from the document
// editor with a quick creation (also one that brings a removed client back under its
// own id), the created client's file reached from the list and removed; the client file
// creating, refusing duplicates, editing and cancelling; the list's tabs, counts, cut
// at 20, search and empty states.

#include "features/clientes/dialog_nuevo_cliente_rapido.h"
#include "features/clientes/entorno_clientes.h"
#include "features/clientes/ficha_cliente_screen.h"
#include "features/clientes/lista_clientes_screen.h"
#include "features/clientes/selector_cliente_sheet.h"
#include "features/documentos/editor_documento_screen.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace qx;
using qxtest::EntornoClientes;
using qxtest::visible;

namespace {

// Returns the names on the cards in findChildren order, so comparisons against an ordered list
// rely on the cards being children in display order. isHidden looks at a card's own flag, not at
// whether its ancestors are shown. A "cliente_" button with no "nombreMostrar" label inside is
// left out.
QStringList tarjetas(QWidget *pagina) {
    QStringList r;
    for (QAbstractButton *b : pagina->findChildren<QAbstractButton *>())
        if (b->objectName().startsWith(QStringLiteral("cliente_")) && !b->isHidden())
            if (auto *l = b->findChild<QLabel *>(QStringLiteral("nombreMostrar"))) r << l->text();
    return r;
}

// Null while another screen is current, so the tests use it both to poll for arrival and to reach
// the screen. Call it again after navigating instead of keeping the pointer.
FichaClienteScreen *ficha(EntornoClientes &e) {
    return qobject_cast<FichaClienteScreen *>(e.pagina());
}
// An absent or hidden label gives a null string, which differs from each title the tests expect,
// so QTRY_COMPARE keeps waiting until the title shows.
QString tituloVacio(QWidget *pagina) {
    QLabel *l = visible<QLabel>(pagina, QStringLiteral("tituloVacio"));
    return l ? l->text() : QString();
}

ListaClientesScreen *lista(EntornoClientes &e) {
    return qobject_cast<ListaClientesScreen *>(e.pagina());
}

// Replaces the whole text of a field. The cast requires the field's editor to be a QLineEdit;
// another widget kind would give null here.
void escribir(FichaClienteScreen *f, FichaClienteScreen::Campo c, const QString &t) {
    auto *l = qobject_cast<QLineEdit *>(f->editor(c));
    l->clear();
    l->insert(t);
}

}  // namespace

// Each test slot builds its own EntornoClientes, so rows, session filters and routes do not carry
// over between slots. The two helpers sit outside the Q_SLOTS section, which keeps QtTest from
// running them as tests.
class TestFlujoClientes : public QObject {
    Q_OBJECT

    // Opens the picker from a new invoice's "Seleccionar cliente".
    QDialog *abrirSelector(EntornoClientes &e) {
        e.app->router().go(QStringLiteral("/documento/nuevo/factura"));
        EditorDocumentoScreen *ed = nullptr;
        // On failure QTRY_VERIFY executes a bare return, which does not compile in a function that
        // returns a pointer. The void lambda gives it a place to return from, and the assignment
        // inside the condition is retried on each poll.
        [&] { QTRY_VERIFY((ed = qobject_cast<EditorDocumentoScreen *>(e.pagina()))); }();
        auto *sel = visible<QAbstractButton>(ed, QStringLiteral("seleccionarCliente"));
        if (!sel) return nullptr;
        sel->click();
        QDialog *hoja = nullptr;
        [&] { QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet"))); }();
        // Null when the sheet did not open in time; the failure is already recorded, and callers
        // check the pointer before using it.
        return hoja;
    }

    // "Nuevo" in the sheet, the quick form filled and "Crear y seleccionar".
    void crearRapido(QDialog *hoja, const QString &nombre, const QString &nif) {
        visible<QAbstractButton>(hoja, QStringLiteral("nuevoCliente"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogNuevoClienteRapido")));
        auto *rapido = qobject_cast<DialogNuevoClienteRapido *>(d);
        rapido->campo(0)->insert(nombre);  // typed as the user would (accents included)
        // Fields are addressed by index: 0 is the name, 2 the tax number and 3 the phone, which
        // the first test reads back as "telefono1". Field 1 is left empty, so creation must work
        // without it.
        rapido->campo(2)->insert(nif);
        rapido->campo(3)->insert(QStringLiteral("611222333"));
        // Checked without polling, so the form has to revalidate as soon as a field's text
        // changes.
        QVERIFY(rapido->botonCrear()->isEnabled());
        rapido->botonCrear()->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogNuevoClienteRapido"));
        // The sheet must close as well: creating the client also selects it, with no second step
        // in the picker.
        QTRY_VERIFY(!qxtest::dialogoAbierto("selectorClienteSheet"));
    }

private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }

    // Picker → quick creation → the client's file from the list → removal.
    void selectorCrearFichaEliminar() {
        EntornoClientes e;
        const Json luna = e.cliente("Bazar Luna");
        // Both leftovers would hide "Bazar Luna": its name does not contain "zz" and it is not a
        // supplier. Finding its card below therefore proves that the filters were dropped as well
        // as reset in the session.
        e.app->sesion().clientes.busqueda = std::string("zz");
        e.app->sesion().clientes.soloProveedores = true;
        QDialog *hoja = abrirSelector(e);
        QVERIFY(hoja);
        // The picker starts unfiltered whatever an earlier search left.
        QCOMPARE(e.app->sesion().clientes.busqueda.value(), std::string());
        QVERIFY(!e.app->sesion().clientes.soloProveedores.value());
        QTRY_VERIFY(visible<QAbstractButton>(
            hoja,
            QStringLiteral("cliente_") + QString::fromStdString(luna["id"].get<std::string>())));
        // The blanks around the name and the lower-case letter check normalisation: "  Ferretería
        // Sol " is stored as "Ferretería Sol" and "12345678z" as "12345678Z". The number must be
        // valid for the button to enable: 12345678 mod 23 is 14, whose control letter is Z.
        crearRapido(hoja, QStringLiteral("  Ferretería Sol "), QStringLiteral("12345678z"));

        auto *ed = qobject_cast<EditorDocumentoScreen *>(e.pagina());
        QTRY_VERIFY(ed->controlador().cliente().has_value());
        // A copy, because its id is needed long after the invoice editor has been left.
        const Cliente elegido = *ed->controlador().cliente();
        QCOMPARE(elegido.nombre, std::string("Ferretería Sol"));
        // Read back from the backend, so these checks cover what was stored and not just what the
        // editor holds.
        const Json fila = e.fila(elegido.id);
        QVERIFY(fila["nombre"] == Json("Ferretería Sol"));
        QVERIFY(fila["nif"] == Json("12345678Z"));
        QVERIFY(fila["telefono1"] == Json("611222333"));
        QVERIFY(fila["activo"] == Json(true));

        // Its file, from the list; the invoice begun for it is dropped when asked.
        e.app->router().go(QString(qx::rutas::kClientesLista));
        QDialog *cambios = nullptr;
        // The chosen client counts as an unsaved change, so the route change waits on this
        // question and the list appears once the changes are discarded.
        QTRY_VERIFY((cambios = qxtest::dialogoAbierto("dialogoCambiosSinGuardar")));
        QTest::mouseClick(cambios->findChild<QPushButton *>(QStringLiteral("descartarCambios")),
                          Qt::LeftButton);
        QTRY_VERIFY(lista(e));
        // Cards are named after the row's id, so the lookup does not depend on the client's name.
        const QString tarjeta = QStringLiteral("cliente_") + QString::fromStdString(elegido.id);
        QAbstractButton *b = nullptr;
        QTRY_VERIFY((b = visible<QAbstractButton>(e.pagina(), tarjeta)));
        b->click();
        QTRY_VERIFY(ficha(e));
        QCOMPARE(e.app->router().ubicacion(),
                 QStringLiteral("/clientes/ficha/") + QString::fromStdString(elegido.id));
        // The screen can be current before its record has arrived, so the name is polled; the
        // checks after it rely on the loaded data.
        QTRY_COMPARE(ficha(e)->texto(FichaClienteScreen::Nombre), QString("Ferretería Sol"));
        QVERIFY(!ficha(e)->editando());
        // Read-only: the empty fields are hidden.
        QVERIFY(ficha(e)->editor(FichaClienteScreen::Email)->parentWidget()->isHidden());

        // Removal: "Cancelar" leaves it, "Eliminar" marks it inactive and goes back.
        visible<QAbstractButton>(e.pagina(), QStringLiteral("eliminarCliente"))->click();
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoEliminarCliente")));
        QCOMPARE(pregunta->findChild<QLabel *>(QStringLiteral("textoEliminar"))->text(),
                 QStringLiteral("¿Seguro que quieres eliminar la ficha de Ferretería Sol?\n\n"
                                "Esta acción desactivará al cliente y no aparecerá en las "
                                "búsquedas."));
        pregunta->findChild<QAbstractButton *>(QStringLiteral("cancelarEliminar"))->click();
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogoEliminarCliente"));
        QVERIFY(e.fila(elegido.id)["activo"] == Json(true));
        QVERIFY(ficha(e));
        visible<QAbstractButton>(e.pagina(), QStringLiteral("eliminarCliente"))->click();
        // Looked up again because the second click opens a new question; the earlier pointer
        // belongs to the dialog that was cancelled.
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoEliminarCliente")));
        pregunta->findChild<QAbstractButton *>(QStringLiteral("confirmarEliminar"))->click();
        QTRY_VERIFY(lista(e));
        // Removal is a flag, not a delete: the row can still be read by id and keeps its name.
        // That is what lets selectorReactivaConSuId bring a client back.
        QVERIFY(e.fila(elegido.id)["activo"] == Json(false));
        QVERIFY(e.fila(elegido.id)["nombre"] == Json("Ferretería Sol"));
        QTRY_VERIFY(!visible<QAbstractButton>(e.pagina(), tarjeta));
        // "Bazar Luna" remains, so the missing card is due to the removal and not to a list that
        // failed to load.
        QTRY_COMPARE(tarjetas(e.pagina()), QStringList{"Bazar Luna"});
    }

    // A quick creation whose tax number, typed another way, is a removed client's: the
    // picker hands back that client, under its own id.
    void selectorReactivaConSuId() {
        EntornoClientes e;
        // Stored as inactive, with the canonical tax number that the form's spelling has to match.
        const Json viejo = e.cliente("Viejo", false, false, "B98765431");
        QDialog *hoja = abrirSelector(e);
        QVERIFY(hoja);
        // Once upper-cased and stripped of the hyphen and the blank, "b-9876543 1" equals the
        // stored "B98765431".
        crearRapido(hoja, QStringLiteral("Nuevo Sol"), QStringLiteral("b-9876543 1"));
        auto *ed = qobject_cast<EditorDocumentoScreen *>(e.pagina());
        QTRY_VERIFY(ed->controlador().cliente().has_value());
        // The old id with the new name: the removed row is reused and takes the form's data, so
        // whatever refers to that id still points to this client.
        QCOMPARE(ed->controlador().cliente()->id, viejo["id"].get<std::string>());
        QCOMPARE(ed->controlador().cliente()->nombre, std::string("Nuevo Sol"));
        // filas() does not filter by "activo", so a count of 1 rules out a second row, even an
        // inactive one.
        QCOMPARE(e.filas().size(), 1u);
        QVERIFY(e.fila(viejo["id"].get<std::string>())["activo"] == Json(true));
    }

    // The quick form: a bad tax number disables "Crear y seleccionar"; blanks alone are
    // no tax number; "Cancelar" returns to the open sheet.
    void formularioRapido() {
        EntornoClientes e;
        QDialog *hoja = abrirSelector(e);
        QVERIFY(hoja);
        visible<QAbstractButton>(hoja, QStringLiteral("nuevoCliente"))->click();
        QDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto("dialogNuevoClienteRapido")));
        auto *r = qobject_cast<DialogNuevoClienteRapido *>(d);
        QVERIFY(!r->botonCrear()->isEnabled());
        // Blanks do not count as a name. The next keys are appended to them, giving "   Ana",
        // which is enough to enable the button.
        QTest::keyClicks(r->campo(0), QStringLiteral("   "));
        QVERIFY(!r->botonCrear()->isEnabled());
        QTest::keyClicks(r->campo(0), QStringLiteral("Ana"));
        QVERIFY(r->botonCrear()->isEnabled());
        // The control digit is wrong: for 9876543 the even positions add 8+6+4=18 and the doubled
        // odd ones 9+5+1+6=21; the total of 39 needs a 1, not a 0.
        QTest::keyClicks(r->campo(2), QStringLiteral("B98765430"));
        QCOMPARE(r->errorNif(), QStringLiteral("NIF/CIF no válido"));
        QVERIFY(!r->botonCrear()->isEnabled());
        r->campo(2)->setText(QStringLiteral("   "));
        QCOMPARE(r->errorNif(), QString());
        QVERIFY(r->botonCrear()->isEnabled());
        // A blank tax number becomes an absent value, not an empty string.
        QVERIFY(!r->clienteDelFormulario().nif.has_value());
        // «Cancelar» with a name typed asks first; dropped, nothing is created.
        d->findChild<QAbstractButton *>(QStringLiteral("cancelarNuevoCliente"))->click();
        QVERIFY(qxtest::descartarCambios());
        QTRY_VERIFY(!qxtest::dialogoAbierto("dialogNuevoClienteRapido"));
        QVERIFY(qxtest::dialogoAbierto("selectorClienteSheet"));
        QVERIFY(e.filas().empty());
        // Cancelling the form left the sheet open, so it is closed here instead of staying up
        // while the fixture is destroyed.
        hoja->reject();
    }

    // A new supplier's file: switch on, tax number stored canonical, back to the menu.
    void fichaNuevaProveedor() {
        EntornoClientes e;
        e.app->router().go(QString(qx::rutas::kClientes));
        // Pushed on top of the menu, so that saving has a screen to go back to; the route check
        // after the save depends on this order.
        e.app->router().push(QStringLiteral("/clientes/nuevo?proveedor=true"));
        QTRY_VERIFY(ficha(e));
        FichaClienteScreen *f = ficha(e);
        QVERIFY(f->editando());
        // The switch takes its initial state from the route's "proveedor=true".
        QVERIFY(f->interruptorProveedor()->isChecked());
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("tituloPantalla"))->text(),
                 QString("Nuevo cliente"));
        auto *guardar = visible<QAbstractButton>(f, QStringLiteral("guardarFicha"));
        escribir(f, FichaClienteScreen::Nombre, QStringLiteral("Maderas Pino"));
        escribir(f, FichaClienteScreen::Telefono, QStringLiteral("600000001"));
        // Name and phone are not enough; the address is the last required field, and the button
        // enables once it is filled.
        QVERIFY(!guardar->isEnabled());
        escribir(f, FichaClienteScreen::Direccion, QStringLiteral("Polígono 3"));
        QVERIFY(guardar->isEnabled());
        // Same company number as in the valid case below, but with control digit 0 where 1 is due.
        // The separators are accepted, so the error comes from the digit alone.
        escribir(f, FichaClienteScreen::Nif, QStringLiteral("b-9876543 0"));
        QCOMPARE(f->errorNif(), QStringLiteral("NIF/CIF/NIE no válido"));
        QVERIFY(!guardar->isEnabled());
        escribir(f, FichaClienteScreen::Nif, QStringLiteral("b-9876543 1"));
        QVERIFY(guardar->isEnabled());
        guardar->click();
        QTRY_COMPARE(e.app->router().ubicacion(), QString(qx::rutas::kClientes));
        const Json filas = e.filas();
        QCOMPARE(filas.size(), 1u);
        QVERIFY(filas[0]["nif"] == Json("B98765431"));
        QVERIFY(filas[0]["es_proveedor"] == Json(true));
        // Optional fields left empty are stored as null, not as empty strings.
        QVERIFY(filas[0]["email"].is_null());
        QVERIFY(filas[0]["cp"].is_null());
    }

    // A tax number held by another row of the company (a removed one too), typed in
    // another form, is refused and nothing is written; the record itself never clashes.
    void fichaDuplicado() {
        EntornoClientes e;
        e.cliente("Borrado", false, false, "B12345674");
        const Json propio = e.cliente("Propio", true, false, "12345678Z");
        const std::string id = propio["id"].get<std::string>();
        // A value the test sets directly in the backend and does not touch in the form. It must
        // survive the edit, which would fail if saving rewrote the row from the form's fields
        // alone.
        const Json extra{{"ruta", "norte"}};
        qxtest::esperar(
            e.backend->update(Query("clientes").eq("id", id), Json{{"custom_fields", extra}}));
        // Taken after the backend update and before the form is used, as the reference for
        // "created_at".
        const Json antes = e.fila(id);
        e.app->router().go(QString(qx::rutas::kClientesLista));
        e.app->router().push(QStringLiteral("/clientes/ficha/") + QString::fromStdString(id));
        QTRY_VERIFY(ficha(e));
        FichaClienteScreen *f = ficha(e);
        // Waits for the stored record to be on screen before entering edit mode, so the edits are
        // made over loaded values.
        QTRY_COMPARE(f->texto(FichaClienteScreen::Nombre), QString("Propio"));
        visible<QAbstractButton>(f, QStringLiteral("editarFicha"))->click();
        QVERIFY(f->editando());
        // The record's own number in lower case: it normalises to the value already in its row, so
        // the duplicate check has to leave the row itself out.
        escribir(f, FichaClienteScreen::Nif, QStringLiteral("12345678z"));
        escribir(f, FichaClienteScreen::Nombre, QStringLiteral("Propio Renovado"));
        // This pointer is used again for the second edit, so the button has to survive the return
        // to read-only mode.
        auto *guardar = visible<QAbstractButton>(f, QStringLiteral("guardarFicha"));
        guardar->click();
        QTRY_VERIFY(!f->editando());
        QTRY_VERIFY(e.fila(id)["nombre"] == Json("Propio Renovado"));
        QVERIFY(e.fila(id)["custom_fields"] == extra);
        QVERIFY(e.fila(id)["created_at"] == antes["created_at"]);

        // Another record's tax number, removed or not.
        visible<QAbstractButton>(f, QStringLiteral("editarFicha"))->click();
        // Normalises to "B12345674", held by the inactive "Borrado". Its control digit is right,
        // so no error shows while typing; the clash appears when saving is attempted.
        escribir(f, FichaClienteScreen::Nif, QStringLiteral("b-1234567.4"));
        QVERIFY(f->errorNif().isEmpty());
        guardar->click();
        QTRY_COMPARE(f->errorNif(),
                     QStringLiteral("Este NIF/CIF ya está registrado en otro cliente"));
        QVERIFY(!guardar->isEnabled());
        QVERIFY(e.fila(id)["nif"] == Json("12345678Z"));
        // "Cancelar" asks about what was typed; dropped, the stored values come back and
        // the error is cleared.
        visible<QAbstractButton>(f, QStringLiteral("cancelarFicha"))->click();
        QDialog *pregunta = nullptr;
        QTRY_VERIFY((pregunta = qxtest::dialogoAbierto("dialogoCambiosSinGuardar")));
        // The question alone does not end the edit; the form stays in edit mode until discarding
        // is confirmed.
        QVERIFY(f->editando());
        QTest::mouseClick(pregunta->findChild<QPushButton *>(QStringLiteral("descartarCambios")),
                          Qt::LeftButton);
        QTRY_VERIFY(!f->editando());
        QTRY_COMPARE(f->texto(FichaClienteScreen::Nif), QString("12345678Z"));
        QVERIFY(f->errorNif().isEmpty());
        // Back from the read-only file returns to the list.
        visible<QAbstractButton>(f, QStringLiteral("botonAtras"))->click();
        QTRY_VERIFY(lista(e));
    }

    // The list: counts, the cut at 20 with its footer, search, tabs and empty states.
    void listaClientes() {
        EntornoClientes e;
        // Gives "Cliente 00" to "Cliente 20", zero-padded so that name order matches number order.
        // With the two suppliers and the removed client added below, the company has 24 rows, 23
        // of them active.
        for (int i = 0; i < 21; ++i)
            e.cliente(QStringLiteral("Cliente %1").arg(i, 2, 10, QChar('0')).toStdString());
        e.cliente("Ácido Proveedores", true, true);
        e.cliente("zeta proveedor", true, true);
        e.cliente("Borrado", false);
        // No name contains "nada", so the counts and cards below appear only if opening the list
        // drops the earlier search.
        e.app->sesion().clientes.busqueda = std::string("nada");
        e.app->router().go(QString(qx::rutas::kClientes));
        e.app->router().push(QString(qx::rutas::kClientesLista));
        QTRY_VERIFY(lista(e));
        ListaClientesScreen *l = lista(e);
        // The tab counts 21 active clients that are not suppliers, although its cards include
        // suppliers too.
        QTRY_COMPARE(l->pestanas()->tabText(0), QString("Clientes (21)"));
        QCOMPARE(l->pestanas()->tabText(1), QString("Proveedores (2)"));
        // Of the 23 active rows 20 are shown: "Ácido Proveedores" plus "Cliente 00" to "Cliente
        // 18". The accented Á sorts as an A, ahead of the C; "Cliente 19", "Cliente 20" and "zeta
        // proveedor" fall past the cut.
        QTRY_COMPARE(tarjetas(l).size(), 20);
        QCOMPARE(tarjetas(l).first(), QString("Ácido Proveedores"));
        QCOMPARE(tarjetas(l).last(), QString("Cliente 18"));
        QVERIFY(visible<QWidget>(l, QStringLiteral("pieLista")));
        QVERIFY(visible<QLabel>(l, QStringLiteral("insigniaProveedor")));

        // Matching ignores case, and "Cliente 02" does not contain "cliente 2". The one match was
        // beyond the cut, so the search must cover all the rows and not just the visible cards.
        QTest::keyClicks(l->busqueda(), QStringLiteral("cliente 2"));
        QTRY_COMPARE(tarjetas(l), QStringList{"Cliente 20"});
        QVERIFY(!visible<QWidget>(l, QStringLiteral("pieLista")));
        // Appended to the current search, making "cliente 2x", which matches nothing.
        QTest::keyClicks(l->busqueda(), QStringLiteral("x"));
        QTRY_COMPARE(tituloVacio(l), QString("Sin resultados"));

        // Changing tab empties the search; otherwise "cliente 2x" would leave the supplier tab
        // without results. The text, session flag, title and placeholder are checked at once,
        // while the cards are polled.
        l->pestanas()->setCurrentIndex(1);
        QCOMPARE(l->busqueda()->text(), QString());
        QVERIFY(e.app->sesion().clientes.soloProveedores.value());
        QCOMPARE(l->findChild<QLabel *>(QStringLiteral("tituloPantalla"))->text(),
                 QString("Proveedores"));
        QCOMPARE(l->busqueda()->placeholderText(), QString("Buscar proveedor..."));
        QTRY_COMPARE(tarjetas(l), (QStringList{"Ácido Proveedores", "zeta proveedor"}));
        QCOMPARE(l->botonNuevo()->text(), QString("Nuevo proveedor"));
        l->botonNuevo()->click();
        QTRY_VERIFY(ficha(e));
        QCOMPARE(e.app->router().ubicacion(), QStringLiteral("/clientes/nuevo?proveedor=true"));
        // The list is no longer on the stack: the new file takes its place above the menu, so
        // going back from it leads to "/clientes".
        QCOMPARE(e.app->router().pilaUbicaciones(),
                 (QStringList{"/clientes", "/clientes/nuevo?proveedor=true"}));
        QVERIFY(ficha(e)->interruptorProveedor()->isChecked());
    }

    // With no rows in the company, each tab shows its own empty title, distinct from the "Sin
    // resultados" of a search without matches.
    void listaVacia() {
        EntornoClientes e;
        // Reached with go alone and no push, yet back still finds the menu beneath, so the route
        // itself must supply its parent screens.
        e.app->router().go(QString(qx::rutas::kClientesLista));
        QTRY_VERIFY(lista(e));
        QTRY_COMPARE(tituloVacio(e.pagina()), QString("Sin clientes todavía"));
        lista(e)->pestanas()->setCurrentIndex(1);
        QTRY_COMPARE(tituloVacio(e.pagina()), QString("Sin proveedores todavía"));
        // Back returns to the "Clientes" menu beneath; from there, to the management menu.
        visible<QAbstractButton>(e.pagina(), QStringLiteral("botonAtras"))->click();
        QTRY_COMPARE(e.app->router().ubicacion(), QString(qx::rutas::kClientes));
        // Checks the screen as well as the route, since the location could change without the page
        // following.
        QCOMPARE(e.pagina()->objectName(), QStringLiteral("ClientesScreen"));
        visible<QAbstractButton>(e.pagina(), QStringLiteral("botonAtras"))->click();
        QTRY_COMPARE(e.app->router().ubicacion(), QString(qx::rutas::kGestion));
    }
};

// Supplies a main with a QApplication, which the widgets need. The .moc include has to stay in
// this file because the Q_OBJECT class is defined here and not in a header.
QTEST_MAIN(TestFlujoClientes)
#include "sesion/router/rutas.h"
#include "test_flujo_clientes.moc"
