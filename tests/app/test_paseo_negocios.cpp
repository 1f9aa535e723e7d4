// Every page a business uses is within reach of its staff by taps. For each kind of business
// (a bar at its counter and on its waiter device, a repair workshop, an invoicing office) the
// program, as QuexalApp composes it, is walked from the home screen by taps alone: every
// visible, enabled button, card, tab and menu entry of each page reached is tapped, and each
// button of the dialogs those taps open (then dismissed), and the page is left by its own
// back arrow. What the
// kind must reach is read from the route table and what the company is offered
// (rutaOfrecida): a route registered tomorrow is expected the day it is in the table. The
// walk fails naming every route of the kind that no tap reaches and every route of another
// trade that a tap does reach.
//
// Taps that destroy data, send something out of the program or leave the employee's
// session are not made (the rule by name below), nor those on controls that hold a value
// (switches, check boxes, segmented choices): those edit, they do not lead anywhere.

#include "app/demo_bar.h"
#include "app/demo_taller.h"
#include "app/quexal_app.h"
#include "sesion/router/apartado_de_ruta.h"
#include "sesion/router/rutas.h"
#include "shared/repositories/repositorios.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <utility>

using namespace qx;

namespace {

constexpr const char *kPinPaseo = "2468";

// Taps not made: they delete or undo stored work (a refund is one), sign out, change the
// employee, close the till, send a document out (printer, file, mail) or look for updates
// outside; the theme chip only repaints.
bool tapProhibido(const QAbstractButton *b) {
    static const QRegularExpression prohibido(
        QStringLiteral("borr|elimin|suprim|anul|rectific|devol|salir|sesi[oó]n|botonUsuario|"
                       "cambiar de usuario|cerrarCaja|cerrar caja|cerrar turno|chipTema|imprim|"
                       "export|pdf|compart|enviar|correo|email|whatsapp|actualiza|descarg"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &t : {b->objectName(), b->text(), b->accessibleName(), b->toolTip()})
        if (!t.isEmpty() && prohibido.match(t).hasMatch()) return true;
    return false;
}

// A route of the table with its full pattern (a child's is its parent's path and its own).
struct RutaPlana {
    QString patron;
    QString pantalla;
    QMap<QString, QString> args;
    bool conHijas = false;
    QString padre;
};

void aplanar(const std::vector<Ruta> &tabla, const QString &base, std::vector<RutaPlana> &salida) {
    for (const Ruta &r : tabla) {
        const QString p = base.isEmpty() ? r.patron : base + QLatin1Char('/') + r.patron;
        salida.push_back({p, r.pantalla, r.args, !r.hijas.empty(), base});
        aplanar(r.hijas, p, salida);
    }
}

const std::vector<RutaPlana> &rutasPlanas() {
    static const std::vector<RutaPlana> r = [] {
        std::vector<RutaPlana> v;
        aplanar(tablaRutas(), {}, v);
        return v;
    }();
    return r;
}

// The pattern of the table a location stands at (the first that matches), or empty.
QString patronDe(const QString &ubicacion) {
    const QStringList partes = rutaSinQuery(ubicacion).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const RutaPlana &r : rutasPlanas()) {
        const QStringList p = r.patron.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (p.size() != partes.size()) continue;
        bool casa = true;
        for (qsizetype i = 0; i < p.size() && casa; ++i)
            casa = p[i].startsWith(QLatin1Char(':')) ? !partes[i].isEmpty() : p[i] == partes[i];
        if (casa) return r.patron;
    }
    return {};
}

// What a page is: its screen, its fixed arguments but the way back, and its parameters'
// names. Two routes that show the same page (the stock from the banner and from the
// catalogue menu) are one page to reach.
QString paginaDe(const RutaPlana &r) {
    QStringList partes{r.pantalla};
    for (auto it = r.args.cbegin(); it != r.args.cend(); ++it)
        if (it.key() != QLatin1String("volver")) partes << it.key() + QLatin1Char('=') + it.value();
    for (const QString &s : r.patron.split(QLatin1Char('/')))
        if (s.startsWith(QLatin1Char(':'))) partes << s;
    return partes.join(QLatin1Char('|'));
}

const RutaPlana *rutaPlana(const QString &patron) {
    for (const RutaPlana &r : rutasPlanas())
        if (r.patron == patron) return &r;
    return nullptr;
}

QAbstractButton *flechaDeVolver(QWidget *pagina) {
    if (!pagina) return nullptr;
    for (auto *b : pagina->findChildren<QAbstractButton *>())
        if (b->property("qxVolver").toBool() && b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

// The events a tap set going (a page built, a list read from the backend in memory, a
// dialog opened) run to the end.
void asentar() {
    for (int i = 0; i < 12; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool esUuid(const QString &s) {
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return uuid.match(s).hasMatch();
}

// One thing to tap on a page: a button, a card, a tab of a tab bar, an entry of the menu a
// button pops up or a button of the dialog it opens; by keys that find them again on the
// same page built anew.
struct Toque {
    QString clave;
    QString entradaMenu;  // the menu entry to choose once the button's menu is up
    QString enDialogo;    // the button to tap in the dialog the tap opens
};

// A card that is tapped as a whole (a ticket, a document): a widget that shows the hand.
bool esTarjeta(const QWidget *w) {
    return !qobject_cast<const QAbstractButton *>(w) && w->testAttribute(Qt::WA_SetCursor) &&
           w->cursor().shape() == Qt::PointingHandCursor;
}

// The things to tap under `raiz`, in the order it holds them, each with the widget it is (a
// tab: its bar) and a key. Of a family of buttons named after rows (a product, a client,
// an employee: a name ending in an id) one stands for all, and one card of each kind.
QList<std::pair<QString, QWidget *>> toquesDe(QWidget *raiz) {
    QList<std::pair<QString, QWidget *>> r;
    if (!raiz) return r;
    QMap<QString, int> vistas;
    QSet<QString> familias;
    for (QWidget *w : raiz->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        auto *b = qobject_cast<QAbstractButton *>(w);
        QString base;
        if (b) {
            if (b->isCheckable() || b->property("qxVolver").toBool() || tapProhibido(b)) continue;
            base = b->objectName();
            if (esUuid(base)) {
                const QString familia = base.left(base.size() - 36);
                if (familias.contains(familia)) continue;
                familias.insert(familia);
                base = familia + QLatin1Char('*');
            }
            if (base.isEmpty())
                base = QStringLiteral("«%1»").arg(!b->text().isEmpty() ? b->text()
                                                  : !b->accessibleName().isEmpty()
                                                      ? b->accessibleName()
                                                      : b->toolTip());
        } else if (esTarjeta(w)) {
            base = QStringLiteral("[%1]").arg(QLatin1String(w->metaObject()->className()));
            if (familias.contains(base)) continue;
            familias.insert(base);
        } else {
            continue;
        }
        const int n = vistas[base]++;
        r.append({base + QLatin1Char('#') + QString::number(n), w});
    }
    int barras = 0;
    for (QTabBar *t : raiz->findChildren<QTabBar *>()) {
        if (!t->isVisible()) continue;
        for (int i = 0; i < t->count(); ++i)
            if (t->isTabEnabled(i) && t->isTabVisible(i))
                r.append({QStringLiteral("tab#%1:%2").arg(barras).arg(i), t});
        ++barras;
    }
    return r;
}

// Taps the widget of key `clave` (a tab: its bar).
void tocarWidget(QWidget *w, const QString &clave) {
    if (auto *barra = qobject_cast<QTabBar *>(w))
        QTest::mouseClick(barra, Qt::LeftButton, {},
                          barra->tabRect(clave.section(QLatin1Char(':'), 1).toInt()).center());
    else
        QTest::mouseClick(w, Qt::LeftButton);
}

// The name a dialog is known by across the walk.
QString nombreDialogo(const QDialog *d) {
    return d->objectName().isEmpty() ? QLatin1String(d->metaObject()->className())
                                     : d->objectName();
}

}  // namespace

class TestPaseoNegocios : public QObject {
    Q_OBJECT

    std::unique_ptr<qxtest::EntornoPantalla> e_;
    QTimer despejar_;
    QString entradaPendiente_;  // the menu entry to choose in the next menu popped up
    QStringList entradasVistas_;
    QString botonPendiente_;     // the button to tap in the next dialog opened
    QStringList botonesVistos_;  // those of the first dialog the last tap opened
    QString dialogoVisto_;
    QSet<QString> dialogosExplorados_;
    QStringList dialogosVistos_;
    QSet<QString> exploradas_;  // the patterns of the pages explored
    QStringList abandonadas_;   // pages the walk could not come back to
    bool despejando_ = false;

    AppRouter &router() { return e_->app->router(); }
    QString ubicacion() { return router().ubicacion(); }

    // Everything a tap opened over the page is dismissed as its own way out would: a menu
    // (after its entry is chosen, when one is to be), a question about unsaved changes
    // («Descartar»: what the walk typed is not work to keep), any other dialog (after its
    // button is tapped, when one is to be).
    void despejar() {
        if (despejando_) return;
        // A tap made here may open a dialog or menu with a loop of its own, which the next
        // round dismisses: the tap is made once this round is over.
        std::function<void()> tap;
        {
            const QScopedValueRollback<bool> dentro(despejando_, true);
            tap = despejarUnaVez();
        }
        // Outside the watch's own turn as well: a timer is not run again while its turn lasts.
        if (tap) QTimer::singleShot(0, this, tap);
    }
    std::function<void()> despejarUnaVez() {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            QStringList textos;
            QAction *elegida = nullptr;
            for (QAction *a : menu->actions()) {
                if (a->isSeparator() || !a->isEnabled() || !a->isVisible()) continue;
                textos << a->text();
                if (a->text() == entradaPendiente_) elegida = a;
            }
            entradasVistas_ = textos;
            entradaPendiente_.clear();
            if (elegida) {
                QPointer<QMenu> m(menu);
                const QPoint donde = menu->actionGeometry(elegida).center();
                return [m, donde] {
                    if (m) QTest::mouseClick(m, Qt::LeftButton, {}, donde);
                };
            }
            menu->close();
            return {};
        }
        if (QApplication::activePopupWidget() &&
            !qobject_cast<QDialog *>(QApplication::activePopupWidget())) {
            QApplication::activePopupWidget()->close();
            return {};
        }
        if (qxtest::descartarCambios()) return {};
        QList<QPointer<QDialog>> abiertos;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) abiertos << d;
        for (auto *d : e_->app->ventana().findChildren<QDialog *>())
            if (d->isVisible()) abiertos << d;
        for (const QPointer<QDialog> &d : abiertos) {
            if (!d) continue;
            if (dialogoVisto_.isEmpty()) {
                dialogoVisto_ = nombreDialogo(d);
                for (const auto &[clave, w] : toquesDe(d)) botonesVistos_ << clave;
            }
            if (!botonPendiente_.isEmpty()) {
                const QString clave = std::exchange(botonPendiente_, {});
                for (const auto &[otra, w] : toquesDe(d))
                    if (otra == clave) {
                        QPointer<QWidget> boton(w);
                        return [boton, clave] {
                            if (boton) tocarWidget(boton, clave);
                        };
                    }
            }
            dialogosVistos_ << nombreDialogo(d);
            d->reject();
        }
        return {};
    }

    QList<Toque> toques() {
        QList<Toque> r;
        for (const auto &[clave, w] : toquesDe(e_->pagina())) r << Toque{clave, {}, {}};
        return r;
    }

    // Taps `t` on the page shown; false when the page holds it no more.
    bool tocar(const Toque &t) {
        QWidget *w = nullptr;
        for (const auto &[clave, widget] : toquesDe(e_->pagina()))
            if (clave == t.clave) w = widget;
        if (!w) return false;
        entradaPendiente_ = t.entradaMenu;
        entradasVistas_.clear();
        botonPendiente_ = t.enDialogo;
        botonesVistos_.clear();
        dialogoVisto_.clear();
        tocarWidget(w, t.clave);
        asentar();
        despejar();
        asentar();
        despejar();
        botonPendiente_.clear();
        return true;
    }

    // Home, by the back arrows of the pages on the way (Escape where a page has none).
    bool aInicio() {
        for (int i = 0; i < 12 && ubicacion() != QString(rutas::kInicio); ++i) {
            despejar();
            if (QAbstractButton *b = flechaDeVolver(e_->pagina()))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                QTest::keyClick(&e_->app->ventana(), Qt::Key_Escape);
            asentar();
            despejar();
        }
        return ubicacion() == QString(rutas::kInicio);
    }

    // From home, the taps of `camino`; whether they led to `destino`.
    bool llegar(const QList<Toque> &camino, const QString &destino) {
        if (!aInicio()) return false;
        for (const Toque &t : camino)
            if (!tocar(t)) return false;
        // A page of a row made on the way (a new budget) is another row's each time.
        return patronDe(ubicacion()) == patronDe(destino);
    }

    struct Nodo {
        QString ubicacion;
        QList<Toque> camino;
    };

    // The taps of the page of `nodo`, shown now; each page a tap leads to for the first
    // time is explored at once, from where the tap left it (a page some taps reach only once,
    // as the invoices a quote is turned into, is explored all the same), and the walk comes
    // back by the page's back arrow, or by the taps from home when that does not bring it.
    void explorar(const Nodo &nodo) {
        QList<Toque> pendientes = toques();
        while (!pendientes.isEmpty()) {
            const Toque t = pendientes.takeFirst();
            if (patronDe(ubicacion()) != patronDe(nodo.ubicacion) &&
                !llegar(nodo.camino, nodo.ubicacion)) {
                abandonadas_ << nodo.ubicacion;
                return;
            }
            if (!tocar(t)) continue;
            // A button whose menu popped up: each entry is a tap of its own; so is each
            // button of the dialog it opened, the first time that dialog is seen.
            if (t.entradaMenu.isEmpty() && t.enDialogo.isEmpty()) {
                for (const QString &entrada : std::as_const(entradasVistas_))
                    pendientes.prepend(Toque{t.clave, entrada, {}});
                if (!dialogoVisto_.isEmpty() && !dialogosExplorados_.contains(dialogoVisto_)) {
                    dialogosExplorados_.insert(dialogoVisto_);
                    for (const QString &boton : std::as_const(botonesVistos_))
                        pendientes.prepend(Toque{t.clave, {}, boton});
                }
            }
            const QString aqui = ubicacion();
            const QString patron = patronDe(aqui);
            if (patron == patronDe(nodo.ubicacion)) continue;
            if (!patron.isEmpty() && !exploradas_.contains(patron)) {
                exploradas_.insert(patron);
                QList<Toque> camino = nodo.camino;
                camino << t;
                explorar({aqui, camino});
                continue;
            }
            if (QAbstractButton *b = flechaDeVolver(e_->pagina())) {
                QTest::mouseClick(b, Qt::LeftButton);
                asentar();
                despejar();
            }
        }
    }

    // The walk from home. Returns every location the router showed on the way.
    QSet<QString> pasear() {
        QSet<QString> vistas;
        auto anotar = [&vistas](const QString &u) { vistas.insert(rutaSinQuery(u)); };
        const QMetaObject::Connection conexion =
            QObject::connect(&router(), &AppRouter::ubicacionCambiada, this, anotar);
        anotar(ubicacion());
        exploradas_ = {patronDe(ubicacion())};
        explorar({ubicacion(), {}});
        QObject::disconnect(conexion);
        return vistas;
    }

    // The company of kind `negocio` made as its command makes it, with a client, an
    // invoice, a quote and a chaptered budget; signed in as its administrator on a device of role
    // `rol`, with the administrator PIN set and, where there is one, the till open.
    void preparar(const QString &negocio, RolDispositivo rol) {
        auto backend = std::make_unique<SqliteBackend>(qxtest::opcionesEnMemoria());
        EmpresaCreada empresa;
        if (negocio == QLatin1String("bar"))
            empresa = crearBarDemo(*backend, "plaza@bar.es", "demo1234", "Bar La Plaza", "1234");
        else if (negocio == QLatin1String("taller"))
            empresa =
                crearTallerDemo(*backend, "taller@taller.es", "demo1234", "Taller Demo", "1234");
        else
            empresa = crearEmpresa(*backend, "oficina@gestoria.es", "demo1234", "Gestoría Vega",
                                   std::string("1234"), "qxfacturacion");
        qxtest::EntornoPantalla::Opciones o;
        o.backend = std::move(backend);
        o.empresa = empresa;
        e_ = std::make_unique<qxtest::EntornoPantalla>(std::move(o));
        SqliteBackend &b = *e_->backend;
        const Json config = b.seleccionar(Query("config").eq("empresa_id", empresa.empresaId));
        const Json fila = b.seleccionar(Query("empresas").eq("id", empresa.empresaId));
        TenantConfig c = TenantConfig::fromRow(config.empty() ? Json() : config[0],
                                               fila.empty() ? Json() : fila[0]);
        c.pinAdmin = qxtest::pinGuardado(kPinPaseo);
        e_->entrarAdministrador("d1", true, rol);
        e_->sesion().tenantConfig = c;

        const Cliente cliente = e_->cliente("Lucía Gómez", "12345678Z");
        DocumentoRepository docs = e_->app->repositorios().documentos(empresa.empresaId);
        for (TipoDocumento tipo : {TipoDocumento::factura, TipoDocumento::presupuesto})
            qxtest::esperar(docs.crear(cliente, {qxtest::lineaManual("Revisión", 20, 1, 21)},
                                       std::nullopt, tipo));
        qxtest::esperar(e_->app->repositorios().presupuestosCapitulados(empresa.empresaId).crear());
        Json caja = {{"abierta", true}};
        if (b.seleccionar(Query("cajas").eq("empresa_id", empresa.empresaId)).empty()) {
            caja["empresa_id"] = empresa.empresaId;
            b.insertar("cajas", caja, false);
        } else {
            b.actualizar(Query("cajas").eq("empresa_id", empresa.empresaId), caja, false);
        }
        e_->mostrar(1280, 800);
        router().go(QString(rutas::kInicio));
        QTRY_COMPARE(ubicacion(), QString(rutas::kInicio));
        asentar();
    }

private Q_SLOTS:
    void init() {
        dialogosExplorados_.clear();
        dialogosVistos_.clear();
        exploradas_.clear();
        abandonadas_.clear();
        despejar_.setInterval(15);
        connect(&despejar_, &QTimer::timeout, this, [this] {
            if (e_) despejar();
        });
        despejar_.start();
    }
    void cleanup() {
        despejar_.stop();
        disconnect(&despejar_, nullptr, this, nullptr);
        e_.reset();
    }

    void paseo_data() {
        QTest::addColumn<QString>("negocio");
        QTest::addColumn<bool>("comandero");
        QTest::newRow("bar, mostrador") << "bar" << false;
        QTest::newRow("bar, comandero") << "bar" << true;
        QTest::newRow("taller") << "taller" << false;
        QTest::newRow("oficina") << "oficina" << false;
    }
    void paseo() {
        QFETCH(QString, negocio);
        QFETCH(bool, comandero);
        preparar(negocio, comandero ? RolDispositivo::comandero : RolDispositivo::gestion);
        if (QTest::currentTestFailed()) return;
        const TenantConfig config = e_->sesion().tenantConfig.value();
        const QSet<QString> vistas = pasear();
        if (!abandonadas_.isEmpty())
            qInfo("left before every tap was made: %s", qPrintable(abandonadas_.join(", ")));

        // The pages reached, and the routes of the table each location stands at.
        QSet<QString> patrones, paginas;
        for (const QString &u : vistas) {
            const QString p = patronDe(u);
            if (p.isEmpty()) continue;
            patrones.insert(p);
            paginas.insert(paginaDe(*rutaPlana(p)));
        }
        // A route is the kind's when the company is offered it; the sales card is the
        // counter's on a counter device and the waiter screen's on a waiter device.
        auto exigible = [&](const RutaPlana &r) {
            if (esPuntoDePartida(r.patron) || !rutaOfrecida(config, r.patron)) return false;
            const std::optional<Apartado> a = apartadoDeRuta(r.patron);
            if (a == Apartado::comandas) return comandero;
            if (r.patron == QString(rutas::kVentasTpv)) return !comandero;
            return true;
        };
        QStringList faltan, ajenas;
        for (const RutaPlana &r : rutasPlanas()) {
            if (!rutaOfrecida(config, r.patron) && patrones.contains(r.patron)) ajenas << r.patron;
            if (!exigible(r) || paginas.contains(paginaDe(r))) continue;
            // A menu page whose every card the kind needs leads to a page reached by
            // another way.
            if (r.conHijas) {
                bool todas = true;
                for (const RutaPlana &h : rutasPlanas())
                    if (h.padre == r.patron && exigible(h) && !paginas.contains(paginaDe(h)))
                        todas = false;
                if (todas) continue;
            }
            faltan << r.patron;
        }
        qInfo("%s: %lld pages reached, dialogs dismissed: %lld", qPrintable(negocio),
              qlonglong(patrones.size()), qlonglong(dialogosVistos_.size()));
        QVERIFY2(faltan.isEmpty(), qPrintable(QStringLiteral("no tap reaches: ") +
                                              faltan.join(QStringLiteral(", "))));
        QVERIFY2(ajenas.isEmpty(), qPrintable(QStringLiteral("another trade's pages reached: ") +
                                              ajenas.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestPaseoNegocios)
#include "test_paseo_negocios.moc"
