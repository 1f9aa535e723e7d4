#include "shared/importacion/lectores_importacion.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/importe_tecleado.h"
#include "core/util/uuid.h"
#include "shared/importacion/plantillas_importacion.h"

#include <QRegularExpression>

#include <cmath>
#include <set>

namespace qx {

QString ErrorFila::texto() const {
    return QStringLiteral("Fila %1 · %2: %3").arg(fila).arg(columna, motivo);
}

int ResultadoParseado::numFilas() const {
    switch (tipo) {
    case TipoImportacion::clientes:
        return int(clientes.size());
    case TipoImportacion::articulos:
        return int(articulos.size());
    case TipoImportacion::albaranes:
        return int(albaranes.size());
    case TipoImportacion::presupuestos:
        return int(presupuestos.size());
    case TipoImportacion::facturas:
        return int(facturas.size());
    case TipoImportacion::ticketsTpv:
        return int(tickets.size());
    case TipoImportacion::cierres:
        return int(cierres.size());
    }
    return 0;
}

// ---- shared pieces ----

namespace {

QDateTime fechaLocal(int d, int m, int y, int h, int mi, int s, bool &valida) {
    const QDate dia(y, m, d);
    const QTime hora(h, mi, s);
    valida = dia.isValid() && hora.isValid();
    return valida ? QDateTime(dia, hora) : QDateTime();
}

int grupo(const QRegularExpressionMatch &m, int i) {
    return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt();
}

}  // namespace

LecturaFecha leerFechaPlantilla(const QString &entrada) {
    using E = LecturaFecha::Estado;
    const QString t = entrada.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression diaHoraMes(
        QStringLiteral("^(\\d{1,2})\\s+(\\d{2}):(\\d{2}):(\\d{2})/(\\d{2})/(\\d{4})$"));
    static const QRegularExpression diaMesAnio(QStringLiteral(
        "^(\\d{1,2})[/\\-](\\d{1,2})[/\\-](\\d{4})(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    bool valida = false;
    if (const auto m = diaHoraMes.match(t); m.hasMatch()) {
        const QDateTime f = fechaLocal(grupo(m, 1), grupo(m, 5), grupo(m, 6), grupo(m, 2),
                                       grupo(m, 3), grupo(m, 4), valida);
        return {valida ? E::valida : E::imposible, f};
    }
    if (const auto m = diaMesAnio.match(t); m.hasMatch()) {
        const QDateTime f = fechaLocal(grupo(m, 1), grupo(m, 2), grupo(m, 3), grupo(m, 4),
                                       grupo(m, 5), grupo(m, 6), valida);
        return {valida ? E::valida : E::imposible, f};
    }
    QString iso = t;
    iso.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (const auto f = leerFechaIso(iso.toStdString())) return {E::valida, *f};
    static const QRegularExpression formaIso(QStringLiteral("^[+-]?\\d{4,6}-\\d{1,2}-\\d{1,2}"));
    return {formaIso.match(iso).hasMatch() ? E::imposible : E::ilegible, {}};
}

SerieCorrelativo detectarSerieCorrelativo(const QString &numero, const std::string &porDefecto) {
    const QString t = numero.trimmed();
    static const QRegularExpression patrones[] = {
        QRegularExpression(QStringLiteral("^([A-Za-z][A-Za-z0-9]*?)(20\\d{2})[/\\-]0*(\\d+)$")),
        QRegularExpression(QStringLiteral("^([A-Za-z]+)\\d{4}[/\\-]0*(\\d+)$")),
        QRegularExpression(QStringLiteral("^([A-Za-z]+)[/\\-]\\d{4}[/\\-]0*(\\d+)$")),
        QRegularExpression(QStringLiteral("^([A-Za-z]+)[/\\-]0*(\\d+)$")),
    };
    const int grupoNumero[] = {3, 2, 2, 2};
    auto correlativo = [](const QString &digitos) -> std::optional<qint64> {
        if (digitos.isEmpty()) return 0;
        bool ok = false;
        const qint64 n = digitos.toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    };
    for (int i = 0; i < 4; ++i) {
        const auto m = patrones[i].match(t);
        if (m.hasMatch())
            return {correlativo(m.captured(grupoNumero[i])), m.captured(1).toUpper().toStdString()};
    }
    static const QRegularExpression finalDigitos(QStringLiteral("(\\d+)$"));
    static const QRegularExpression corte(QStringLiteral("[\\d/\\-\\s]"));
    const auto m = finalDigitos.match(t);
    const qsizetype hasta = t.indexOf(corte);
    const QString serie = (hasta < 0 ? t : t.left(hasta)).toUpper().trimmed();
    return {m.hasMatch() ? correlativo(m.captured(1)) : std::optional<qint64>(0),
            serie.isEmpty() ? porDefecto : serie.toStdString()};
}

std::string normalizarMetodoPago(const QString &texto) {
    const QString t = texto.trimmed().toLower();
    auto alguno = [&t](std::initializer_list<const char *> partes) {
        for (const char *p : partes)
            if (t.contains(QString::fromUtf8(p))) return true;
        return false;
    };
    if (alguno({"tarjet", "tpv", "visa", "master"})) return "tarjeta";
    if (alguno({"transfer", "banco", "domicil", "sepa"})) return "transferencia";
    if (alguno({"efect", "metal", "metál", "cash"})) return "efectivo";
    return t.isEmpty() ? std::string("efectivo") : t.toStdString();
}

bool esSi(const QString &texto) {
    const QString t = texto.trimmed().toLower();
    return t == u"si" || t == u"sí" || t == u"1" || t == u"true" || t == u"yes";
}

std::optional<std::string> idClienteImportado(const std::string &empresaId, const QString &nif) {
    const std::string canon = Cliente::nifCanonico(nif.toStdString());
    if (canon.empty()) return std::nullopt;
    return uuidV5("6ba7b811-9dad-11d1-80b4-00c04fd430c8", empresaId + ":" + canon);
}

QString textoImporteImportacion(double valor) {
    QString t = formatearNumero(valor, 2);
    for (QChar &c : t) {
        if (c == QLatin1Char('.'))
            c = QLatin1Char(',');
        else if (c == QLatin1Char(','))
            c = QLatin1Char('.');
    }
    return t + QStringLiteral(" €");
}

// ---- reading one row ----

namespace {

// The cells of one sheet row, read field by field; every refusal is kept as an error.
class CeldasFila {
public:
    CeldasFila(const HojaXlsx &h, int fila, const PlantillaDef &def)
        : h_(h), fila_(fila), def_(def) {}

    QString texto(int col) const { return h_.celda(fila_, col); }
    std::optional<std::string> opcional(int col) const {
        const QString t = texto(col);
        return t.isEmpty() ? std::nullopt : std::optional<std::string>(t.toStdString());
    }
    std::string textoO(int col, const char *porDefecto) const {
        const QString t = texto(col);
        return t.isEmpty() ? std::string(porDefecto) : t.toStdString();
    }

    double importe(int col, double porDefecto = 0) {
        const QString t = texto(col);
        if (t.isEmpty()) return porDefecto;
        if (h_.esNumero(fila_, col)) {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (ok && std::isfinite(v)) return v;
        } else {
            QString limpio = t;
            limpio.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
            const LecturaImporte l = leerImporte(limpio, {2, true});
            if (l.ok()) return l.valor;
        }
        fallo(col, QStringLiteral("«%1» no es un importe válido").arg(t));
        return porDefecto;
    }

    double porcentaje(int col, double porDefecto, const char *que) {
        const QString t = texto(col);
        if (t.isEmpty()) return porDefecto;
        QString limpio = t;
        limpio.remove(QLatin1Char('%')).remove(QLatin1Char(' '));
        bool ok = false;
        double v = h_.esNumero(fila_, col) ? t.toDouble(&ok) : 0;
        if (!ok) {
            const LecturaImporte l = leerImporte(limpio, {2, false});
            ok = l.ok();
            v = l.valor;
        }
        if (ok && v >= 0 && v <= 100) return v;
        fallo(col, QStringLiteral("«%1» no es %2 válido").arg(t, QString::fromUtf8(que)));
        return porDefecto;
    }

    qint64 entero(int col) {
        const QString t = texto(col);
        if (t.isEmpty()) return 0;
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok && n >= 0) return n;
        fallo(col, QStringLiteral("«%1» no es un número entero").arg(t));
        return 0;
    }

    std::optional<QDateTime> fecha(int col, bool obligatoria) {
        using E = LecturaFecha::Estado;
        const QString t = texto(col);
        const LecturaFecha l = leerFechaPlantilla(t);
        switch (l.estado) {
        case E::valida:
            return l.valor;
        case E::vacia:
            if (obligatoria) fallo(col, QStringLiteral("falta la fecha"));
            return std::nullopt;
        case E::imposible:
            fallo(col, QStringLiteral("«%1» es una fecha imposible").arg(t));
            return std::nullopt;
        case E::ilegible:
            break;
        }
        fallo(col, QStringLiteral("«%1» no es una fecha (dd/mm/aaaa)").arg(t));
        return std::nullopt;
    }

    // The serie and correlative of the number in column A.
    SerieCorrelativo serie(const std::string &porDefecto) {
        SerieCorrelativo s = detectarSerieCorrelativo(texto(0), porDefecto);
        if (!s.correlativo) fallo(0, QStringLiteral("el número correlativo es demasiado largo"));
        return s;
    }

    void fallo(int col, const QString &motivo) {
        const QString cab = col < int(def_.columnas.size()) ? def_.columnas[size_t(col)].cabecera
                                                            : QString(QChar(u'A' + col));
        errores.push_back({fila_ + 1, cab, motivo});
    }

    std::vector<ErrorFila> errores;

private:
    const HojaXlsx &h_;
    int fila_;
    const PlantillaDef &def_;
};

void anotarMaximo(std::optional<std::map<std::string, qint64>> &maximos,
                  const SerieCorrelativo &s) {
    if (!maximos) maximos.emplace();
    const qint64 n = s.correlativo.value_or(0);
    const auto it = maximos->find(s.serie);
    if (n > 0 && (it == maximos->end() || n > it->second)) (*maximos)[s.serie] = n;
}

// ---- the seven kinds ----

Cliente leerCliente(CeldasFila &c, const std::string &empresaId, const QDateTime &ahora) {
    Cliente cl;
    cl.nombre = c.texto(0).toStdString();
    cl.nombreComercial = c.opcional(1);
    const std::string nif = Cliente::nifCanonico(c.texto(2).toStdString());
    if (!nif.empty()) cl.nif = nif;
    cl.id = idClienteImportado(empresaId, c.texto(2)).value_or(nuevoUuid());
    cl.email = c.opcional(3);
    cl.telefono = c.opcional(4);
    cl.telefono2 = c.opcional(5);
    cl.direccion = c.opcional(6);
    cl.cp = c.opcional(7);
    cl.poblacion = c.opcional(8);
    cl.provincia = c.opcional(9);
    cl.esProveedor = esSi(c.texto(10));
    cl.notas = c.opcional(11);
    cl.fechaAlta = ahora;
    cl.activo = true;
    cl.camposExtra = Json::object();
    return cl;
}

FilaArticulo leerArticulo(CeldasFila &c) {
    FilaArticulo a;
    a.nombre = c.texto(0).toStdString();
    a.descripcion = c.opcional(1);
    a.precio = c.importe(2);
    a.iva = c.porcentaje(3, 21, "un tipo de IVA");
    a.familia = c.textoO(4, "General");
    a.codigoBarras = c.opcional(5);
    a.precioEditable = esSi(c.texto(6));
    a.descripcionEditable = esSi(c.texto(7));
    return a;
}

FilaAlbaran leerAlbaran(CeldasFila &c, SerieCorrelativo &s) {
    FilaAlbaran a;
    a.numero = c.texto(0).toStdString();
    a.fecha = c.fecha(1, true).value_or(QDateTime());
    a.fechaVencimiento = c.fecha(2, false);
    a.clienteNombre = c.textoO(3, "Sin nombre");
    a.descuento = c.porcentaje(4, 0, "un descuento");
    a.baseImponible = c.importe(5);
    a.total = c.importe(6);
    a.iva = c.porcentaje(7, 21, "un tipo de IVA");
    if (!c.texto(8).isEmpty()) a.metodoCobro = normalizarMetodoPago(c.texto(8));
    a.nombre = c.textoO(9, "Importado");
    a.notas = c.opcional(10);
    s = c.serie("A");
    a.serie = s.serie;
    a.numeroCorrelativo = s.correlativo.value_or(0);
    return a;
}

FilaPresupuesto leerPresupuesto(CeldasFila &c, SerieCorrelativo &s) {
    FilaPresupuesto p;
    p.numero = c.texto(0).toStdString();
    p.fecha = c.fecha(1, true).value_or(QDateTime());
    p.fechaVencimiento = c.fecha(2, false);
    p.total = c.importe(3);
    p.iva = c.porcentaje(4, 21, "un tipo de IVA");
    if (!c.texto(5).isEmpty()) p.metodoCobro = normalizarMetodoPago(c.texto(5));
    p.nombre = c.textoO(6, "Importado");
    p.notas = c.opcional(7);
    const char *destinos[] = {"albaran", "proforma", "factura"};
    for (int i = 0; i < 3; ++i)
        if (!c.texto(8 + i).isEmpty()) p.tiposDestino.emplace_back(destinos[i]);
    p.convertido = !p.tiposDestino.empty();
    s = c.serie("P");
    p.serie = s.serie;
    p.numeroCorrelativo = s.correlativo.value_or(0);
    return p;
}

FilaFactura leerFactura(CeldasFila &c, const std::string &empresaId, SerieCorrelativo &s) {
    FilaFactura f;
    f.numero = c.texto(0).toStdString();
    f.fecha = c.fecha(1, true).value_or(QDateTime());
    f.fechaVencimiento = c.fecha(2, false);
    f.fechaCobro = c.fecha(3, false);
    f.clienteNombre = c.textoO(4, "Sin nombre");
    f.clienteNif = Cliente::nifCanonico(c.texto(5).toStdString());
    f.clienteId = idClienteImportado(empresaId, c.texto(5));
    f.total = c.importe(6);
    f.iva = c.porcentaje(7, 21, "un tipo de IVA");
    if (!c.texto(8).isEmpty()) f.metodoCobro = normalizarMetodoPago(c.texto(8));
    f.nombre = c.textoO(9, "Importado");
    f.notas = c.opcional(10);
    s = c.serie("F");
    f.serie = s.serie;
    f.numeroCorrelativo = s.correlativo.value_or(0);
    return f;
}

FilaTicketTPV leerTicket(CeldasFila &c, SerieCorrelativo &s) {
    FilaTicketTPV t;
    t.numero = c.texto(0).toStdString();
    t.fechaHora = c.fecha(1, true).value_or(QDateTime());
    t.nombre = c.textoO(3, "Importado");
    t.total = c.importe(4);
    t.iva = c.porcentaje(5, 21, "un tipo de IVA");
    t.metodoPago = normalizarMetodoPago(c.texto(6));
    t.operadorNombre = c.opcional(7);
    s = c.serie("T");
    t.serie = s.serie;
    t.numeroCorrelativo = s.correlativo.value_or(0);
    return t;
}

FilaCierre leerCierre(CeldasFila &c) {
    FilaCierre f;
    f.abiertaEn = c.fecha(0, false);
    f.cerradaEn = c.fecha(1, true).value_or(QDateTime());
    f.totalVentas = c.importe(2);
    f.numTickets = c.entero(3);
    f.efectivo = c.importe(4);
    f.tarjeta = c.importe(5);
    f.transferencia = c.importe(6);
    f.operadorNombre = c.opcional(7);
    f.cierreNombre = c.opcional(8);
    return f;
}

// Adds the row read from `c` to the result, or its errors.
void guardarFila(ResultadoParseado &r, CeldasFila &c, const std::string &empresaId,
                 const QDateTime &ahora, double &suma) {
    SerieCorrelativo s;
    auto anotar = [&](auto &lista, auto fila, double importe) {
        if (!c.errores.empty()) return;
        lista.push_back(std::move(fila));
        suma += importe;
        if (r.tipo != TipoImportacion::clientes && r.tipo != TipoImportacion::articulos &&
            r.tipo != TipoImportacion::cierres)
            anotarMaximo(r.maximos, s);
    };
    switch (r.tipo) {
    case TipoImportacion::clientes:
        anotar(r.clientes, leerCliente(c, empresaId, ahora), 0);
        break;
    case TipoImportacion::articulos:
        anotar(r.articulos, leerArticulo(c), 0);
        break;
    case TipoImportacion::albaranes: {
        FilaAlbaran f = leerAlbaran(c, s);
        anotar(r.albaranes, f, f.total);
        break;
    }
    case TipoImportacion::presupuestos: {
        FilaPresupuesto f = leerPresupuesto(c, s);
        anotar(r.presupuestos, f, f.total);
        break;
    }
    case TipoImportacion::facturas: {
        FilaFactura f = leerFactura(c, empresaId, s);
        anotar(r.facturas, f, f.total);
        break;
    }
    case TipoImportacion::ticketsTpv: {
        FilaTicketTPV f = leerTicket(c, s);
        anotar(r.tickets, f, f.total);
        break;
    }
    case TipoImportacion::cierres: {
        FilaCierre f = leerCierre(c);
        anotar(r.cierres, f, f.totalVentas);
        break;
    }
    }
    r.errores.insert(r.errores.end(), c.errores.begin(), c.errores.end());
}

QString resumenDe(const ResultadoParseado &r) {
    const int n = r.numFilas();
    const QString sep = QStringLiteral("  ·  ");
    switch (r.tipo) {
    case TipoImportacion::clientes: {
        int p = 0;
        for (const Cliente &c : r.clientes) p += c.esProveedor ? 1 : 0;
        return QStringLiteral("%1 registros%2%3 proveedores").arg(n).arg(sep).arg(p);
    }
    case TipoImportacion::articulos: {
        std::set<std::string> familias;
        for (const FilaArticulo &a : r.articulos) familias.insert(a.familia);
        return QStringLiteral("%1 artículos%2%3 familias").arg(n).arg(sep).arg(familias.size());
    }
    case TipoImportacion::albaranes:
        return QStringLiteral("%1 albaranes").arg(n);
    case TipoImportacion::presupuestos: {
        int c = 0;
        for (const FilaPresupuesto &p : r.presupuestos) c += p.convertido ? 1 : 0;
        const QString base = QStringLiteral("%1 presupuestos").arg(n);
        return c >= 1 ? base + sep + QStringLiteral("%1 convertidos").arg(c) : base;
    }
    case TipoImportacion::facturas: {
        int c = 0;
        for (const FilaFactura &f : r.facturas) c += f.fechaCobro ? 1 : 0;
        return QStringLiteral("%1 facturas%2%3 cobradas").arg(n).arg(sep).arg(c);
    }
    case TipoImportacion::ticketsTpv:
        return QStringLiteral("%1 tickets").arg(n);
    case TipoImportacion::cierres:
        return QStringLiteral("%1 cierres").arg(n);
    }
    return {};
}

}  // namespace

ResultadoParseado leerPlantilla(TipoImportacion tipo, const HojaXlsx &hoja,
                                const std::string &empresaId, const QDateTime &ahora) {
    ResultadoParseado r;
    r.tipo = tipo;
    const PlantillaDef &def = definicionesPlantillas()[size_t(tipo)];
    const int clave = tipo == TipoImportacion::cierres ? 1 : 0;
    double suma = 0;
    for (int fila = 3; fila < hoja.filas(); ++fila) {
        if (hoja.celda(fila, clave).isEmpty()) continue;
        CeldasFila c(hoja, fila, def);
        guardarFila(r, c, empresaId, ahora, suma);
    }
    const bool conImporte = tipo != TipoImportacion::clientes && tipo != TipoImportacion::articulos;
    if (conImporte) r.importe = textoImporteImportacion(suma);
    if (tipo == TipoImportacion::cierres)
        r.maximos.reset();
    else if (conImporte && !r.maximos)
        r.maximos.emplace();
    r.resumen = resumenDe(r);
    return r;
}

// ---- preview ----

namespace {

QString puntoEuros(double v) { return formatearFijo(v, 2) + QStringLiteral(" €"); }
QString porcentajeTexto(double v) { return formatearFijo(v, 0) + QLatin1Char('%'); }
QString corta(const QDateTime &f) { return enHoraLocal(f).toString(QStringLiteral("dd/MM/yy")); }
QString cortaHora(const QDateTime &f) {
    return enHoraLocal(f).toString(QStringLiteral("dd/MM/yy HH:mm"));
}
QString oGuion(const std::optional<std::string> &t) {
    return t && !t->empty() ? QString::fromStdString(*t) : QStringLiteral("—");
}
QString qs(const std::string &t) { return QString::fromStdString(t); }

template <typename T, typename F>
void filasDe(TablaVistaPrevia &t, const std::vector<T> &lista, int maximo, F celdas) {
    for (int i = 0; i < int(lista.size()) && i < maximo; ++i)
        t.filas.push_back(celdas(lista[size_t(i)]));
}

}  // namespace

TablaVistaPrevia vistaPrevia(const ResultadoParseado &r, int maximo) {
    TablaVistaPrevia t;
    switch (r.tipo) {
    case TipoImportacion::clientes:
        t.cabeceras = {"Nombre", "NIF", "Email", "Teléfono", "Proveedor"};
        filasDe(t, r.clientes, maximo, [](const Cliente &c) {
            return QStringList{qs(c.nombre), oGuion(c.nif), oGuion(c.email), oGuion(c.telefono),
                               c.esProveedor ? "Sí" : "No"};
        });
        break;
    case TipoImportacion::articulos:
        t.cabeceras = {"Nombre", "Precio", "IVA", "Familia", "Cód. barras"};
        filasDe(t, r.articulos, maximo, [](const FilaArticulo &a) {
            return QStringList{qs(a.nombre), puntoEuros(a.precio), porcentajeTexto(a.iva),
                               qs(a.familia), oGuion(a.codigoBarras)};
        });
        break;
    case TipoImportacion::albaranes:
        t.cabeceras = {"Número", "Fecha", "Cliente", "Base", "Total"};
        filasDe(t, r.albaranes, maximo, [](const FilaAlbaran &a) {
            return QStringList{qs(a.numero), corta(a.fecha), qs(a.clienteNombre),
                               puntoEuros(a.baseImponible), puntoEuros(a.total)};
        });
        break;
    case TipoImportacion::presupuestos:
        t.cabeceras = {"Número", "Fecha", "Importe", "IVA", "Convertido"};
        filasDe(t, r.presupuestos, maximo, [](const FilaPresupuesto &p) {
            QStringList destinos;
            for (const std::string &d : p.tiposDestino) destinos << qs(d);
            return QStringList{qs(p.numero), corta(p.fecha), puntoEuros(p.total),
                               porcentajeTexto(p.iva),
                               p.convertido ? destinos.join(QStringLiteral(", ")) : "No"};
        });
        break;
    case TipoImportacion::facturas:
        t.cabeceras = {"Número", "Fecha", "Cliente", "Importe", "Estado"};
        filasDe(t, r.facturas, maximo, [](const FilaFactura &f) {
            return QStringList{qs(f.numero), corta(f.fecha), qs(f.clienteNombre),
                               puntoEuros(f.total), f.fechaCobro ? "Cobrada" : "Pendiente"};
        });
        break;
    case TipoImportacion::ticketsTpv:
        t.cabeceras = {"Número", "Fecha/Hora", "Concepto", "Importe", "Pago"};
        filasDe(t, r.tickets, maximo, [](const FilaTicketTPV &f) {
            return QStringList{qs(f.numero), cortaHora(f.fechaHora), qs(f.nombre),
                               puntoEuros(f.total), qs(f.metodoPago)};
        });
        break;
    case TipoImportacion::cierres:
        t.cabeceras = {"Cierre", "Total", "Tickets", "Efectivo", "Tarjeta"};
        filasDe(t, r.cierres, maximo, [](const FilaCierre &f) {
            return QStringList{cortaHora(f.cerradaEn), puntoEuros(f.totalVentas),
                               QString::number(f.numTickets), puntoEuros(f.efectivo),
                               puntoEuros(f.tarjeta)};
        });
        break;
    }
    return t;
}

}  // namespace qx
