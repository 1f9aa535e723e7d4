// The gallery of the client area at 1024 × 640 in the light and the dark look: the
// "Clientes" menu, the list on both tabs, a client's file read-only and editing, a new
// file, the picker and its quick form, saved as PNG files under the build folder's
// galeria/.

#include "core/platform/fuentes.h"
#include "features/clientes/dialog_nuevo_cliente_rapido.h"
#include "features/clientes/entorno_clientes.h"
#include "features/clientes/ficha_cliente_screen.h"
#include "features/clientes/lista_clientes_screen.h"
#include "features/clientes/selector_cliente_sheet.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

using namespace qx;
using qxtest::EntornoClientes;

namespace {}  // namespace

// One long walk through the client area, run once for each look. preparar builds a fresh
// environment with five clients, and pantallas then goes from page to page in a single session, so
// each step starts from what the previous one left open. Before most pictures the test waits for
// the loaded data itself, such as a tab's count or a client's button, and then a short while for
// the page to settle. The environment is dropped at the end of each run.
class TestGaleriaClientes : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoClientes> e_;
    // Id of Ferretería Sol, the client the walk follows: it names its button in the lists and
    // forms the route of its file.
    std::string idSol_;

    void preparar(bool oscuro) {
        // Applied before the environment is built, so its window is created in the right look.
        QXTheme::segun(oscuro).aplicar();
        e_ = std::make_unique<EntornoClientes>();
        e_->app->sesion().themeMode = oscuro;
        Json sol = e_->cliente("Ferretería Sol S.L.", true, false, "B98765431");
        idSol_ = sol["id"].get<std::string>();
        Json cambios{{"nombre_comercial", "Ferretería Sol"},
                     {"email", "compras.ferreteria.sol@ejemplo-muy-largo.es"},
                     {"cp", "28013"},
                     {"poblacion", "Madrid"},
                     {"provincia", "Madrid"},
                     {"notas", "Paga a 30 días.\nPrefiere factura en papel."}};
        // Filtered by id, so only this client gets the extra details; the others keep just what
        // cliente gave them.
        qxtest::esperar(e_->backend->update(Query("clientes").eq("id", idSol_), cambios));
        e_->cliente("Bazar Luna", true, false, "12345678Z");
        // The only one with the third argument true, and so the one supplier counted in
        // "Proveedores (1)".
        e_->cliente("Maderas Pino", true, true, "A28158744");
        e_->cliente("Talleres Norte");
        e_->cliente("Óptica Álvarez", true, false, "X7654321L");
    }

    void guardar(const QString &nombre, bool oscuro, const QImage &img) {
        QVERIFY(qxtest::guardarEnGaleria(img, nombre, oscuro));
    }
    void guardarVentana(const QString &nombre, bool oscuro) {
        QTest::qWait(200);
        guardar(nombre, oscuro, qxtest::fotoLegible(&e_->app->ventana()));
    }

private Q_SLOTS:
    void initTestCase() { registrarFuentes(); }
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    void pantallas_data() { qxtest::filasTemas(); }
    void pantallas() {
        QFETCH(bool, oscuro);
        preparar(oscuro);
        AppRouter &r = e_->app->router();
        r.go(QString(qx::rutas::kClientes));
        guardarVentana(QStringLiteral("clientes_menu"), oscuro);

        // Pushed over the menu, not in place of it, so the menu stays below in the history.
        r.push(QString(qx::rutas::kClientesLista));
        auto *l = qobject_cast<ListaClientesScreen *>(e_->pagina());
        QVERIFY(l);
        // The count appears once the clients have loaded; the next wait makes sure the row is
        // there too.
        QTRY_COMPARE(l->pestanas()->tabText(1), QString("Proveedores (1)"));
        QTRY_VERIFY(l->findChild<QAbstractButton *>(QStringLiteral("cliente_") +
                                                    QString::fromStdString(idSol_)));
        guardarVentana(QStringLiteral("clientes_lista"), oscuro);
        l->pestanas()->setCurrentIndex(1);
        guardarVentana(QStringLiteral("clientes_lista_proveedores"), oscuro);
        // Matches none of the clients, which brings up the empty result on the suppliers' tab.
        QTest::keyClicks(l->busqueda(), QStringLiteral("zzz"));
        guardarVentana(QStringLiteral("clientes_lista_sin_resultados"), oscuro);
        l->pestanas()->setCurrentIndex(0);

        r.push(QStringLiteral("/clientes/ficha/") + QString::fromStdString(idSol_));
        auto *f = qobject_cast<FichaClienteScreen *>(e_->pagina());
        QVERIFY(f);
        // Empty until the client has been read, so the picture cannot show a blank file.
        QTRY_VERIFY(f->cargado().has_value());
        guardarVentana(QStringLiteral("clientes_ficha"), oscuro);
        // The read-only file shows its values at full contrast, not greyed out.
        qxtest::esperarAnimaciones(&e_->app->ventana());
        qxtest::exigirLegibles(&e_->app->ventana(), e_->app->ventana().grab().toImage(),
                               {QStringLiteral("campo_*")});
        f->findChild<QAbstractButton *>(QStringLiteral("editarFicha"))->click();
        // Changes the last digit of the saved B98765431 and is never saved. That leaves a pending
        // change, so the next move to another page asks whether to discard it.
        qobject_cast<QLineEdit *>(f->editor(FichaClienteScreen::Nif))->setText("B98765430");
        guardarVentana(QStringLiteral("clientes_ficha_editando"), oscuro);

        r.go(QStringLiteral("/clientes/nuevo?proveedor=true"));
        QVERIFY(qxtest::descartarCambios());  // the tax number typed for the picture
        guardarVentana(QStringLiteral("clientes_ficha_nueva"), oscuro);

        // The picker over a new invoice, then its quick form.
        r.go(QStringLiteral("/documento/nuevo/factura"));
        QAbstractButton *sel = nullptr;
        // The page is asked for again on each try, so the search follows the router to the new
        // invoice.
        QTRY_VERIFY((sel = qxtest::visible<QAbstractButton>(e_->pagina(),
                                                            QStringLiteral("seleccionarCliente"))));
        sel->click();
        QDialog *hoja = nullptr;
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet")));
        QTRY_VERIFY(hoja->findChild<QAbstractButton *>(QStringLiteral("cliente_") +
                                                       QString::fromStdString(idSol_)));
        QTest::qWait(200);
        // Dialogs are windows of their own and would be missing from a picture of the main window,
        // so they are passed along to be drawn over it.
        guardar(QStringLiteral("clientes_selector"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {hoja}));
        qobject_cast<SelectorClienteSheet *>(hoja)->mostrarDialogoNuevoCliente();
        QDialog *rapido = nullptr;
        QTRY_VERIFY((rapido = qxtest::dialogoAbierto("dialogNuevoClienteRapido")));
        auto *d = qobject_cast<DialogNuevoClienteRapido *>(rapido);
        d->campo(0)->setText(QStringLiteral("Cafetería Central"));
        d->campo(2)->setText(QStringLiteral("B1234"));
        QTest::qWait(200);
        guardar(QStringLiteral("clientes_nuevo_rapido"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {hoja, rapido}));
        // Closed from the top down: the quick form first, then the sheet it was opened from.
        rapido->reject();
        hoja->reject();

        // The picker over a laptop's window with nothing found: its empty-list line whole.
        e_->app->ventana().resize(1366, 768);
        qxtest::esperarAnimaciones(&e_->app->ventana());
        // The invoice page has stayed open underneath, so the same button still serves; the sheet
        // must be looked up again, since the earlier one was closed.
        sel->click();
        QTRY_VERIFY((hoja = qxtest::dialogoAbierto("selectorClienteSheet")));
        QTest::keyClicks(hoja->findChild<QLineEdit *>(QStringLiteral("busquedaCliente")),
                         QStringLiteral("zzz"));
        QLabel *vacio = nullptr;
        QTRY_VERIFY((vacio = hoja->findChild<QLabel *>(QStringLiteral("avisoLista"))));
        // The notice may exist while still hidden, so finding it is not enough: it must be
        // showing.
        QTRY_VERIFY(vacio->isVisible());
        QTest::qWait(200);
        guardar(QStringLiteral("clientes_selector_vacio"), oscuro,
                qxtest::fotoConDialogos(&e_->app->ventana(), {hoja}));
        hoja->reject();
        // Dropped here because the next run would otherwise apply its look and build a second
        // environment while this one was still alive: assigning to the pointer destroys the old
        // object only after the new one is made.
        e_.reset();
    }
};

QTEST_MAIN(TestGaleriaClientes)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_clientes.moc"
