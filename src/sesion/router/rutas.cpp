#include "sesion/router/rutas.h"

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
        r("/r/:id", "SeguimientoReparacionScreen"),
        r("/login", "LoginScreen"),
        r("/registro-empresa", "RegistroEmpresaScreen"),
        r("/seleccion-usuario", "SeleccionUsuarioScreen"),
        r("/", "HomeScreen"),
        r("/ventas", "VentasScreen", {},
          {r("tpv", "TpvScreen"), r("tickets", "TicketsScreen", volver("/ventas")),
           r("cierres", "CierresScreen", volver("/ventas")),
           r("facturas", "ListaDocumentosScreen", lista("factura", "/"))}),
        r("/ventas/tpv", "TpvScreen"),
        r("/ventas/comandero", "ComanderoScreen"),
        r("/documentos/facturas", "ListaDocumentosScreen", lista("factura", "/")),
        r("/documentos/albaranes", "ListaDocumentosScreen", lista("albaran", "/informes")),
        r("/documentos/presupuestos", "ListaDocumentosScreen", lista("presupuesto", "/informes")),
        r("/documentos/proformas", "ListaDocumentosScreen", lista("proforma", "/informes")),
        r("/documentos/informes-tecnicos", "ListaDocumentosScreen",
          lista("informeTecnico", "/taller")),
        r("/clientes", "ClientesScreen", {},
          {r("lista", "ListaClientesScreen"), r("nuevo", "FichaClienteScreen"),
           r("ficha/:id", "FichaClienteScreen")}),
        r("/productos", "GestionScreen", {},
          {r("catalogo", "CatalogoScreen"), r("familias", "FamiliasScreen"),
           r("editor-rapido", "EditorRapidoScreen"), r("stock", "StockScreen")}),
        r("/documento/nuevo/:tipo", "EditorDocumentoScreen"),
        r("/documento/:id", "EditorDocumentoScreen"),
        r("/opciones", "OpcionesScreen", {},
          {r("negocio", "MiNegocioScreen"), r("modulos", "ModulosScreen"),
           r("usuarios", "UsuariosScreen"), r("importador", "ImportadorScreen"),
           r("impresora", "ImpresoraScreen"), r("series", "SeriesCobro"),
           r("dispositivos", "DispositivosScreen"), r("diseno", "DisenoFacturasScreen"),
           r("declaracion-responsable", "DeclaracionResponsableScreen")}),
        r("/nuevo", "NuevoDocumentoScreen"),
        r("/consultar", "ConsultarScreen"),
        r("/taller", "TallerScreen"),
        r("/gestion", "GestionScreen"),
        r("/gestion/stock", "StockScreen"),
        r("/gestion/reparaciones", "ListaReparacionesScreen", cabecera),
        r("/gestion/pedidos-citas", "ListaPedidosCitasScreen", cabecera),
        r("/gestion/presupuestos-capitulados", "ListaPresupuestosCapituladosScreen", volver("/")),
        r("/informes/presupuestos-capitulados", "ListaPresupuestosCapituladosScreen",
          volver("/informes")),
        r("/gestion/presupuestos-capitulados/:id", "EditorPresupuestoCapituladoScreen"),
        r("/control-horario", "ControlHorarioScreen"),
        r("/control-horario/informes", "InformesHorarioScreen"),
        r("/informes", "InformesScreen", volver("/"),
          {r("cierres", "CierresScreen", volver("/informes")),
           r("tickets", "TicketsScreen", volver("/informes")),
           r("facturas", "InformesFacturasScreen", volver("/informes"))}),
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
