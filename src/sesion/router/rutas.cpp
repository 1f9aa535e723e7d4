/*
 * Builds the route table once and matches locations against it. A location is split into path and
 * query and the path into segments; the top-level routes are then tried in table order, each with
 * its children, until one uses up the whole path. The answer holds one page, or a parent's page
 * with the child's above it, each with its own path, fixed arguments and path parameters, and both
 * with the whole query. Child patterns are cut from the same full-path constants that navigation
 * uses, so the two stay in step.
 */
#include "sesion/router/rutas.h"

#include "sesion/router/nombres_pantallas.h"

#include <QUrlQuery>

namespace qx {

namespace {

using Args = QMap<QString, QString>;

Ruta r(QString patron, QString pantalla, Args args = {}, std::vector<Ruta> hijas = {}) {
    return Ruta{std::move(patron), std::move(pantalla), std::move(args), std::move(hijas)};
}
// A child route of `padre`: its pattern is what `ruta` adds to its parent's path.
Ruta h(const QString &ruta, QLatin1StringView padre, QString pantalla, Args args = {}) {
    // The parent must be a prefix that ends at a slash: "/ventas/tpv" under "/ventas" leaves
    // "tpv". Q_ASSERT does nothing in a release build, so a wrong pair shows itself in a debug
    // run, when the table is built.
    Q_ASSERT(ruta.startsWith(padre) && ruta.at(padre.size()) == QLatin1Char('/'));
    return r(ruta.sliced(padre.size() + 1), std::move(pantalla), std::move(args));
}
Args volver(QLatin1StringView ruta) { return {{QStringLiteral("volver"), QString(ruta)}}; }
// Five document kinds share one list screen, and "tipo" tells it which to show.
Args lista(const char *tipo, QLatin1StringView ruta) {
    return {{QStringLiteral("tipo"), QString::fromLatin1(tipo)},
            {QStringLiteral("volver"), QString(ruta)}};
}

// Order matters where two routes fit the same whole path. A shared prefix alone does not block a
// later route: "/ventas/comandero" fits "/ventas" for one segment, no child takes "comandero", and
// the search goes on to its own entry. Matching looks one level below the top, so a child's own
// children would not be reached.
std::vector<Ruta> construirTabla() {
    using namespace rutas;
    namespace p = pantallas;
    const Args cabecera{{QStringLiteral("cabecera"), QStringLiteral("true")}};
    return {
        r(con(kSeguimiento, QStringLiteral(":id")), p::kSeguimientoReparacion),
        r(kLogin, p::kLogin),
        r(kRegistroEmpresa, p::kRegistroEmpresa),
        r(kSeleccionUsuario, p::kSeleccionUsuario),
        r(kInicio, p::kHome),
        r(kVentas, p::kVentas, {},
          {h(kVentasTpv, kVentas, p::kTpv),
           h(kVentasTickets, kVentas, p::kTickets, volver(kVentas)),
           h(kVentasCierres, kVentas, p::kCierres, volver(kVentas)),
           h(kVentasFacturas, kVentas, p::kListaDocumentos, lista("factura", kInicio))}),
        r(kVentasTpv, p::kTpv),
        r(kComandero, p::kComandero),
        r(kFacturas, p::kListaDocumentos, lista("factura", kInicio)),
        r(kAlbaranes, p::kListaDocumentos, lista("albaran", kInformes)),
        r(kPresupuestos, p::kListaDocumentos, lista("presupuesto", kInformes)),
        r(kProformas, p::kListaDocumentos, lista("proforma", kInformes)),
        r(kInformesTecnicos, p::kListaDocumentos, lista("informeTecnico", kTaller)),
        r(kClientes, p::kClientes, {},
          {h(kClientesLista, kClientes, p::kListaClientes),
           h(kClientesNuevo, kClientes, p::kFichaCliente),
           h(con(kClientesFicha, QStringLiteral(":id")), kClientes, p::kFichaCliente)}),
        r(kProductos, p::kGestion, {},
          {h(kProductosCatalogo, kProductos, p::kCatalogo),
           h(kProductosFamilias, kProductos, p::kFamilias),
           h(kProductosEditorRapido, kProductos, p::kEditorRapido),
           h(kProductosStock, kProductos, p::kStock)}),
        r(con(kDocumentoNuevo, QStringLiteral(":tipo")), p::kEditorDocumento),
        r(con(kDocumento, QStringLiteral(":id")), p::kEditorDocumento),
        r(kOpciones, p::kOpciones, {},
          {h(kOpcionesNegocio, kOpciones, p::kMiNegocio),
           h(kOpcionesModulos, kOpciones, p::kModulos),
           h(kOpcionesUsuarios, kOpciones, p::kUsuarios),
           h(kOpcionesImportador, kOpciones, p::kImportador),
           h(kOpcionesImpresora, kOpciones, p::kImpresora),
           h(kOpcionesSeries, kOpciones, p::kSeriesCobro),
           h(kOpcionesDispositivos, kOpciones, p::kDispositivos),
           h(kOpcionesDiseno, kOpciones, p::kDisenoFacturas),
           h(kOpcionesDeclaracionResponsable, kOpciones, p::kDeclaracionResponsable)}),
        r(kNuevo, p::kNuevoDocumento),
        r(kConsultar, p::kConsultar),
        r(kTaller, p::kTaller),
        r(kGestion, p::kGestion),
        r(kGestionStock, p::kStock),
        r(kGestionReparaciones, p::kListaReparaciones, cabecera),
        r(kGestionPedidosCitas, p::kListaPedidosCitas, cabecera),
        r(kGestionPresupuestosCapitulados, p::kListaPresupuestosCapitulados, volver(kInicio)),
        r(kInformesPresupuestosCapitulados, p::kListaPresupuestosCapitulados, volver(kInformes)),
        r(con(kGestionPresupuestosCapitulados, QStringLiteral(":id")),
          p::kEditorPresupuestoCapitulado),
        r(kControlHorario, p::kControlHorario),
        r(kControlHorarioInformes, p::kInformesHorario),
        r(kInformes, p::kInformes, volver(kInicio),
          {h(kInformesCierres, kInformes, p::kCierres, volver(kInformes)),
           h(kInformesTickets, kInformes, p::kTickets, volver(kInformes)),
           h(kInformesFacturas, kInformes, p::kInformesFacturas, volver(kInformes))}),
    };
}

// The root "/" gives an empty list, so its pattern has zero segments. Child patterns have no
// leading slash and split the same way: "ficha/:id" gives two.
QStringList segmentos(const QString &ruta) {
    return ruta.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Matches the segments of `patron` against `partes` from `desde`; on success fills the
// parameters and returns how many segments were used.
std::optional<qsizetype> casar(const QString &patron, const QStringList &partes, qsizetype desde,
                               QMap<QString, QString> &params) {
    const QStringList p = segmentos(patron);
    // A pattern may leave segments over, and the caller decides whether that counts. For
    // "/clientes/ficha/42", "/clientes" uses 1 of 3, then "ficha/:id" starts at 1 and uses the
    // other 2.
    if (desde + p.size() > partes.size()) return std::nullopt;
    // Collected apart, so a pattern that fails at a later segment leaves `params` as it was.
    QMap<QString, QString> nuevos;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QString &seg = partes[desde + i];
        if (p[i].startsWith(QLatin1Char(':'))) {
            if (seg.isEmpty()) return std::nullopt;
            // Drops the colon: ":id" against "42" stores id = 42. The value is kept as written in
            // the path, with no percent-decoding here.
            nuevos.insert(p[i].mid(1), seg);
        } else if (p[i] != seg) {
            return std::nullopt;
        }
    }
    // Adds to what the caller passed in, so a child's page also has its parent's parameters; a
    // repeated name takes the child's value.
    for (auto it = nuevos.cbegin(); it != nuevos.cend(); ++it) params.insert(it.key(), it.value());
    return p.size();
}

// The path of the first `n` segments: of "/ventas/tpv", 1 gives "/ventas" and 0 gives "/". `n`
// must not exceed the size of the list.
QString unir(const QStringList &partes, qsizetype n) {
    return QLatin1Char('/') +
           QStringList(partes.begin(), partes.begin() + n).join(QLatin1Char('/'));
}

}  // namespace

const std::vector<Ruta> &tablaRutas() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<Ruta> tabla = construirTabla();
    return tabla;
}

bool esPuntoDePartida(const QString &ubicacion) {
    using namespace rutas;
    const QString ruta = rutaSinQuery(ubicacion);
    // The tracking path is tested with its slash, so "/r/7" counts and "/r" alone does not. Home
    // is compared whole, because every absolute path begins with "/".
    return ruta == kInicio || ruta == kLogin || ruta == kSeleccionUsuario ||
           ruta == kRegistroEmpresa || ruta.startsWith(QString(kSeguimiento) + QLatin1Char('/'));
}

QString rutaSinQuery(const QString &ubicacion) {
    const qsizetype q = ubicacion.indexOf(QLatin1Char('?'));
    return q < 0 ? ubicacion : ubicacion.left(q);
}

QMap<QString, QString> parametrosQuery(const QString &ubicacion) {
    QMap<QString, QString> out;
    const qsizetype q = ubicacion.indexOf(QLatin1Char('?'));
    if (q < 0) return out;
    const QUrlQuery query(ubicacion.mid(q + 1));
    // Names and values are percent-decoded here. A repeated name keeps its last value: "a=1&a=2"
    // gives a = 2.
    for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded)) out.insert(k, v);
    return out;
}

std::optional<Coincidencia> coincidir(const QString &ubicacion, const std::vector<Ruta> &tabla) {
    const QString ruta = rutaSinQuery(ubicacion);
    if (!ruta.startsWith(QLatin1Char('/'))) return std::nullopt;
    // A trailing "/" (other than the root) matches nothing: "/taller/" is not "/taller".
    if (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/'))) return std::nullopt;
    const QStringList partes = segmentos(ruta);
    if (partes.contains(QString())) return std::nullopt;
    const auto query = parametrosQuery(ubicacion);

    for (const Ruta &raiz : tabla) {
        QMap<QString, QString> params;
        auto usados = casar(raiz.patron, partes, 0, params);
        // The route "/" uses 0 segments and so fits the start of any path; having no children, it
        // answers "/" alone and lets the rest pass.
        if (!usados) continue;
        PaginaRuta base{raiz.pantalla, unir(partes, *usados), raiz.args, params, query};
        // The lower page carries the path of its own level, e.g. "/clientes" for
        // "/clientes/ficha/42". A route that takes the whole path is answered before its children
        // are looked at.
        if (*usados == partes.size()) return Coincidencia{ruta, {base}};
        for (const Ruta &hija : raiz.hijas) {
            // A fresh copy for each child: one that matches but leaves segments over has already
            // written its parameters, and they must not reach the next child.
            QMap<QString, QString> p2 = params;
            auto masUsados = casar(hija.patron, partes, *usados, p2);
            if (!masUsados || *usados + *masUsados != partes.size()) continue;
            base.params = params;
            PaginaRuta arriba{hija.pantalla, ruta, hija.args, p2, query};
            return Coincidencia{ruta, {base, arriba}};
        }
    }
    return std::nullopt;
}

}  // namespace qx
