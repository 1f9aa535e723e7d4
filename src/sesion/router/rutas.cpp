#include "sesion/router/rutas.h"

#include "sesion/router/pantallas.h"

#include <QUrlQuery>

namespace qx {

namespace {

using Args = QMap<QString, QString>;

Ruta r(QString patron, QString pantalla, Args args = {}, std::vector<Ruta> hijas = {}) {
    return Ruta{std::move(patron), std::move(pantalla), std::move(args), std::move(hijas)};
}
Args volver(const char *ruta) { return {{QStringLiteral("volver"), QString::fromLatin1(ruta)}}; }
Args lista(const char *tipo, const char *ruta) {
    return {{QStringLiteral("tipo"), QString::fromLatin1(tipo)},
            {QStringLiteral("volver"), QString::fromLatin1(ruta)}};
}

std::vector<Ruta> construirTabla() {
    const Args cabecera{{QStringLiteral("cabecera"), QStringLiteral("true")}};
    return {
        r("/r/:id", pantallas::kSeguimientoReparacion),
        r("/login", pantallas::kLogin),
        r("/registro-empresa", pantallas::kRegistroEmpresa),
        r("/seleccion-usuario", pantallas::kSeleccionUsuario),
        r("/", pantallas::kHome),
        r("/ventas", pantallas::kVentas, {},
          {r("tpv", pantallas::kTpv), r("tickets", pantallas::kTickets, volver("/ventas")),
           r("cierres", pantallas::kCierres, volver("/ventas")),
           r("facturas", pantallas::kListaDocumentos, lista("factura", "/"))}),
        r("/ventas/tpv", pantallas::kTpv),
        r("/ventas/comandero", pantallas::kComandero),
        r("/documentos/facturas", pantallas::kListaDocumentos, lista("factura", "/")),
        r("/documentos/albaranes", pantallas::kListaDocumentos, lista("albaran", "/informes")),
        r("/documentos/presupuestos", pantallas::kListaDocumentos,
          lista("presupuesto", "/informes")),
        r("/documentos/proformas", pantallas::kListaDocumentos, lista("proforma", "/informes")),
        r("/documentos/informes-tecnicos", pantallas::kListaDocumentos,
          lista("informeTecnico", "/taller")),
        r("/clientes", pantallas::kClientes, {},
          {r("lista", pantallas::kListaClientes), r("nuevo", pantallas::kFichaCliente),
           r("ficha/:id", pantallas::kFichaCliente)}),
        r("/productos", pantallas::kGestion, {},
          {r("catalogo", pantallas::kCatalogo), r("familias", pantallas::kFamilias),
           r("editor-rapido", pantallas::kEditorRapido), r("stock", pantallas::kStock)}),
        r("/documento/nuevo/:tipo", pantallas::kEditorDocumento),
        r("/documento/:id", pantallas::kEditorDocumento),
        r("/opciones", pantallas::kOpciones, {},
          {r("negocio", pantallas::kMiNegocio), r("modulos", pantallas::kModulos),
           r("usuarios", pantallas::kUsuarios), r("importador", pantallas::kImportador),
           r("impresora", pantallas::kImpresora), r("series", pantallas::kSeriesCobro),
           r("dispositivos", pantallas::kDispositivos), r("diseno", pantallas::kDisenoFacturas),
           r("declaracion-responsable", pantallas::kDeclaracionResponsable)}),
        r("/nuevo", pantallas::kNuevoDocumento),
        r("/consultar", pantallas::kConsultar),
        r("/taller", pantallas::kTaller),
        r("/gestion", pantallas::kGestion),
        r("/gestion/stock", pantallas::kStock),
        r("/gestion/reparaciones", pantallas::kListaReparaciones, cabecera),
        r("/gestion/pedidos-citas", pantallas::kListaPedidosCitas, cabecera),
        r("/gestion/presupuestos-capitulados", pantallas::kListaPresupuestosCapitulados,
          volver("/")),
        r("/informes/presupuestos-capitulados", pantallas::kListaPresupuestosCapitulados,
          volver("/informes")),
        r("/gestion/presupuestos-capitulados/:id", pantallas::kEditorPresupuestoCapitulado),
        r("/control-horario", pantallas::kControlHorario),
        r("/control-horario/informes", pantallas::kInformesHorario),
        r("/informes", pantallas::kInformes, volver("/"),
          {r("cierres", pantallas::kCierres, volver("/informes")),
           r("tickets", pantallas::kTickets, volver("/informes")),
           r("facturas", pantallas::kInformesFacturas, volver("/informes"))}),
    };
}

QStringList segmentos(const QString &ruta) {
    return ruta.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Matches the segments of `patron` against `partes` from `desde`; on success fills the
// parameters and returns how many segments were used.
std::optional<qsizetype> casar(const QString &patron, const QStringList &partes, qsizetype desde,
                               QMap<QString, QString> &params) {
    const QStringList p = segmentos(patron);
    if (desde + p.size() > partes.size()) return std::nullopt;
    QMap<QString, QString> nuevos;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QString &seg = partes[desde + i];
        if (p[i].startsWith(QLatin1Char(':'))) {
            if (seg.isEmpty()) return std::nullopt;
            nuevos.insert(p[i].mid(1), seg);
        } else if (p[i] != seg) {
            return std::nullopt;
        }
    }
    for (auto it = nuevos.cbegin(); it != nuevos.cend(); ++it) params.insert(it.key(), it.value());
    return p.size();
}

QString unir(const QStringList &partes, qsizetype n) {
    return QLatin1Char('/') +
           QStringList(partes.begin(), partes.begin() + n).join(QLatin1Char('/'));
}

}  // namespace

const std::vector<Ruta> &tablaRutas() {
    static const std::vector<Ruta> tabla = construirTabla();
    return tabla;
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
        if (!usados) continue;
        PaginaRuta base{raiz.pantalla, unir(partes, *usados), raiz.args, params, query};
        if (*usados == partes.size()) return Coincidencia{ruta, {base}};
        for (const Ruta &hija : raiz.hijas) {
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
