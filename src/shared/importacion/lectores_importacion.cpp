#include "shared/importacion/lectores_importacion.h"

#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/importe_tecleado.h"
#include "core/util/texto.h"
#include "core/util/uuid.h"
#include "shared/importacion/plantillas_importacion.h"
#include "shared/models/medio_pago.h"
#include "shared/models/tenant_config.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cmath>
#include <set>
#include <unordered_map>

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

// The local time the text shows; one the clocks skip or repeat is still a valid time.
QDateTime fechaLocal(int d, int m, int y, int h, int mi, int s, bool &valida) {
    const std::optional<QDateTime> f = horaLocal(QDate(y, m, d), QTime(h, mi, s));
    valida = f.has_value();
    return f.value_or(QDateTime());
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
    const auto clave = [](MedioPago m) { return m.claveTexto(); };
    if (alguno({"tarjet", "tpv", "visa", "master"})) return clave(MedioPago::tarjeta);
    if (alguno({"transfer", "banco", "domicil", "sepa"})) return clave(MedioPago::transferencia);
    if (alguno({"efect", "metal", "metál", "cash"}) || t.isEmpty())
        return clave(MedioPago::efectivo);
    return t.toStdString();
}

bool esSi(const QString &texto) {
    const QString t = texto.trimmed().toLower();
    return t == u"si" || t == u"sí" || t == u"1" || t == u"true" || t == u"yes";
}

namespace {

// The identity of a client of canonical tax number `canon` (not empty).
std::string idDeNif(const std::string &empresaId, const std::string &canon) {
    return uuidV5("6ba7b811-9dad-11d1-80b4-00c04fd430c8", empresaId + ":" + canon);
}

}  // namespace

std::optional<std::string> idClienteImportado(const std::string &empresaId, const QString &nif) {
    const std::string canon = Cliente::nifCanonico(nif.toStdString());
    if (canon.empty()) return std::nullopt;
    return idDeNif(empresaId, canon);
}

std::vector<double> tiposIvaVenta() {
    std::vector<double> r;
    for (const TipoIva &t : TenantConfig::tiposIvaPorDefecto()) r.push_back(t.porcentaje);
    return r;
}

std::string idImportado(const std::string &empresaId, std::string_view tipo,
                        const std::string &clave) {
    std::string nombre;
    nombre.reserve(empresaId.size() + tipo.size() + clave.size() + 2);
    nombre.append(empresaId).append(1, ':').append(tipo).append(1, ':').append(clave);
    return uuidV5("6ba7b811-9dad-11d1-80b4-00c04fd430c8", nombre);
}

namespace {

// The parts of a key joined by a separator no cell holds.
class Clave {
public:
    explicit Clave(std::string inicio) : t_(std::move(inicio)) {}
    Clave &operator<<(const std::string &parte) {
        t_.append(1, '\x1f').append(parte);
        return *this;
    }
    Clave &operator<<(const std::optional<std::string> &parte) {
        return *this << parte.value_or("");
    }
    Clave &operator<<(double v) { return *this << QString::number(v, 'g', 15).toStdString(); }
    Clave &operator<<(bool v) { return *this << std::string(v ? "1" : "0"); }
    Clave &operator<<(const QDateTime &f) { return *this << fechaIsoUtc(f); }
    std::string texto() const { return t_; }

private:
    std::string t_;
};

}  // namespace

std::string claveArticulo(const FilaArticulo &a) {
    if (a.codigoBarras && !a.codigoBarras->empty()) return "codigo:" + *a.codigoBarras;
    return (Clave("nombre:" + a.nombre)
            << a.descripcion << a.precio << a.iva << minusculas(a.familia) << a.precioEditable
            << a.descripcionEditable)
        .texto();
}

std::string claveClienteSinNif(const Cliente &c) {
    return (Clave(minusculas(c.nombre))
            << c.nombreComercial << c.email << c.telefono << c.telefono2 << c.direccion << c.cp
            << c.poblacion << c.provincia << c.esProveedor << c.notas)
        .texto();
}

std::string claveCierre(const FilaCierre &c) {
    return (Clave(fechaIsoUtc(c.cerradaEn))
            << (c.abiertaEn ? fechaIsoUtc(*c.abiertaEn) : std::string()) << c.totalVentas
            << double(c.numTickets) << c.efectivo << c.tarjeta << c.transferencia
            << c.operadorNombre << c.cierreNombre)
        .texto();
}

// ---- the header row ----

namespace {

// A header as compared: without the " *" of required columns, accents, case and blanks.
QString claveCabecera(const QString &texto) {
    QString t = sinMarcas(texto.toLower());
    t.remove(QLatin1Char('*'));
    QString r;
    r.reserve(t.size());
    for (QChar c : t)
        if (!c.isSpace()) r += c;
    return r;
}

// "A", "B", …, "Z", "AA", …: the letter of a 0-based column.
QString letraColumna(int columna) {
    QString r;
    for (int n = columna + 1; n > 0; n = (n - 1) / 26) r.prepend(QChar(u'A' + (n - 1) % 26));
    return r;
}

// For each column of the template, the sheet column whose header in the first row is
// its own, or -1. Throws ErrorPlantilla for a required column missing or a header twice.
std::vector<int> columnasPorCabecera(const HojaXlsx &h, const PlantillaDef &def) {
    std::vector<int> mapa(def.columnas.size(), -1);
    for (int col = 0; col < h.columnas(); ++col) {
        const QString clave = claveCabecera(h.celda(0, col));
        if (clave.isEmpty()) continue;
        for (size_t i = 0; i < def.columnas.size(); ++i) {
            if (claveCabecera(def.columnas[i].cabecera) != clave) continue;
            if (mapa[i] >= 0)
                throw ErrorPlantilla(
                    QStringLiteral("La columna «%1» está dos veces en la primera "
                                   "fila (columnas %2 y %3)")
                        .arg(def.columnas[i].cabecera, letraColumna(mapa[i]), letraColumna(col))
                        .toStdString());
            mapa[i] = col;
        }
    }
    for (size_t i = 0; i < def.columnas.size(); ++i)
        if (def.columnas[i].req && mapa[i] < 0)
            throw ErrorPlantilla(QStringLiteral("Falta la columna «%1» en la primera fila: el "
                                                "archivo no sigue la plantilla de %2")
                                     .arg(def.columnas[i].cabecera, def.titulo)
                                     .toStdString());
    return mapa;
}

// ---- reading one row ----

// Characters of text of the rows read, all added: what reading a workbook takes stays
// bounded however many rows repeat one long shared text.
constexpr qint64 kMaxCaracteresFilas = 40000000;
// An amount a number cell may hold: as many whole digits as a typed amount.
constexpr double kMaxImporte = 1e12;
// Characters of a cell an error quotes.
constexpr int kLargoCita = 40;

// A cell's text as an error quotes it: whole when short, else its beginning and "…".
QString cita(const QString &t) {
    return t.size() <= kLargoCita ? t : t.left(kLargoCita).trimmed() + QChar(0x2026);
}

// The cells of one sheet row, by the template's columns, read field by field; every
// refusal is kept as an error, one per column.
class CeldasFila {
public:
    // The row's cells are looked up once, by the template's columns.
    CeldasFila(const HojaXlsx &h, int fila, const PlantillaDef &def, const std::vector<int> &mapa,
               const std::vector<double> &tiposIva)
        : fila_(fila), def_(def), mapa_(mapa), tiposIva_(tiposIva), conFallo_(mapa.size(), false) {
        h.leerFila(fila, mapa, celdas_);
    }

    int fila() const { return fila_ + 1; }
    const QString &texto(int campo) const { return celdas_[size_t(campo)].texto; }
    bool esNumero(int campo) const { return celdas_[size_t(campo)].numero; }
    bool sinValor(int campo) const { return celdas_[size_t(campo)].sinValor; }
    const QString &error(int campo) const { return celdas_[size_t(campo)].error; }
    // Nothing in any of the template's columns.
    bool vacia() const {
        for (const Celda &c : celdas_)
            if (!c.texto.isEmpty() || c.sinValor || !c.error.isEmpty()) return false;
        return true;
    }
    // Characters of the row's texts.
    qint64 caracteres() const {
        qint64 n = 0;
        for (size_t i = 0; i < mapa_.size(); ++i) n += texto(int(i)).size();
        return n;
    }
    // The row's texts as they stand, to tell a repeated row from another.
    QString textos() const {
        QStringList t;
        for (size_t i = 0; i < mapa_.size(); ++i) t << texto(int(i));
        return t.join(QChar(0x1f));
    }
    // Formulas without their result and error values (#N/A…): the cell holds no value
    // the row could take.
    void comprobarFormulas() {
        for (size_t i = 0; i < mapa_.size(); ++i) {
            if (sinValor(int(i)))
                fallo(int(i), QStringLiteral("la fórmula no tiene valor guardado (abre el libro "
                                             "en tu hoja de cálculo y vuelve a guardarlo)"));
            else if (const QString e = error(int(i)); !e.isEmpty())
                fallo(int(i), QStringLiteral("la celda tiene el error «%1» de la hoja de cálculo")
                                  .arg(cita(e)));
        }
    }

    std::optional<std::string> opcional(int campo) const {
        const QString &t = texto(campo);
        return t.isEmpty() ? std::nullopt : std::optional<std::string>(t.toStdString());
    }
    std::string obligatorio(int campo) {
        const QString &t = texto(campo);
        if (t.isEmpty()) fallo(campo, QStringLiteral("está vacía y es obligatoria"));
        return t.toStdString();
    }
    // A tax number in its stored form ("" when the cell is empty); one the client form
    // would refuse is refused here too.
    std::string nif(int campo) {
        const QString &t = texto(campo);
        const std::string escrito = t.toStdString();
        if (!Cliente::validarNif(escrito))
            fallo(campo, QStringLiteral("«%1» no es un NIF/CIF/NIE válido").arg(cita(t)));
        return Cliente::nifCanonico(escrito);
    }

    double importe(int campo, bool obligatoria) {
        const QString t = texto(campo);
        if (t.isEmpty()) {
            if (obligatoria) fallo(campo, QStringLiteral("falta el importe"));
            return 0;
        }
        if (esNumero(campo)) {
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (ok && std::isfinite(v) && std::fabs(v) < kMaxImporte) return v;
        } else {
            QString limpio = t;
            limpio.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).remove(QChar(0x20AC));
            const LecturaImporte l = leerImporte(limpio, {2, true});
            if (l.ok()) return l.valor;
        }
        fallo(campo, QStringLiteral("«%1» no es un importe válido").arg(cita(t)));
        return 0;
    }

    double porcentaje(int campo, double porDefecto, const char *que) {
        const QString t = texto(campo);
        if (t.isEmpty()) return porDefecto;
        QString limpio = t;
        limpio.remove(QLatin1Char('%')).remove(QLatin1Char(' '));
        bool ok = false;
        double v = esNumero(campo) ? t.toDouble(&ok) : 0;
        if (!ok) {
            const LecturaImporte l = leerImporte(limpio, {2, false});
            ok = l.ok();
            v = l.valor;
        }
        if (ok && v >= 0 && v <= 100) return v;
        fallo(campo, QStringLiteral("«%1» no es %2 válido").arg(cita(t), QString::fromUtf8(que)));
        return porDefecto;
    }

    // A VAT rate, 21 when empty; one the company does not sell with is an error.
    double iva(int campo) {
        const double v = porcentaje(campo, 21, "un tipo de IVA");
        for (double t : tiposIva_)
            if (std::fabs(t - v) < 1e-9) return v;
        QStringList tipos;
        for (double t : tiposIva_) tipos << formatearNumero(t, t == std::floor(t) ? 0 : 2);
        fallo(campo, QStringLiteral("«%1» no es un tipo de IVA con el que vendes (%2)")
                         .arg(cita(texto(campo)), tipos.join(QStringLiteral(", "))));
        return v;
    }

    qint64 entero(int campo) {
        const QString t = texto(campo);
        if (t.isEmpty()) return 0;
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (ok && n >= 0) return n;
        fallo(campo, QStringLiteral("«%1» no es un número entero").arg(cita(t)));
        return 0;
    }

    std::optional<QDateTime> fecha(int campo, bool obligatoria) {
        using E = LecturaFecha::Estado;
        const QString t = texto(campo);
        const LecturaFecha l = leerFechaPlantilla(t);
        switch (l.estado) {
        case E::valida:
            return l.valor;
        case E::vacia:
            if (obligatoria) fallo(campo, QStringLiteral("falta la fecha"));
            return std::nullopt;
        case E::imposible:
            fallo(campo, QStringLiteral("«%1» es una fecha imposible").arg(cita(t)));
            return std::nullopt;
        case E::ilegible:
            break;
        }
        fallo(campo, QStringLiteral("«%1» no es una fecha (dd/mm/aaaa)").arg(cita(t)));
        return std::nullopt;
    }

    // The number in the first column, required, with its serie and correlative.
    SerieCorrelativo numero(std::string &numero, const std::string &porDefecto) {
        numero = obligatorio(0);
        SerieCorrelativo s = detectarSerieCorrelativo(texto(0), porDefecto);
        if (!s.correlativo) fallo(0, QStringLiteral("el número correlativo es demasiado largo"));
        return s;
    }

    // The first fault of a column is the one told.
    void fallo(int campo, const QString &motivo) {
        if (conFallo_[size_t(campo)]) return;
        conFallo_[size_t(campo)] = true;
        errores.push_back({fila(), def_.columnas[size_t(campo)].cabecera, motivo});
    }

    std::vector<ErrorFila> errores;

private:
    using Celda = HojaXlsx::CeldaLeida;

    std::vector<Celda> celdas_;  // by the template's columns
    int fila_;
    const PlantillaDef &def_;
    const std::vector<int> &mapa_;
    const std::vector<double> &tiposIva_;
    std::vector<bool> conFallo_;  // by the template's columns
};

void anotarMaximo(std::optional<std::map<std::string, qint64>> &maximos,
                  const SerieCorrelativo &s) {
    if (!maximos) maximos.emplace();
    const qint64 n = s.correlativo.value_or(0);
    const auto it = maximos->find(s.serie);
    if (n > 0 && (it == maximos->end() || n > it->second)) (*maximos)[s.serie] = n;
}

// ---- the seven kinds ----

// None when the row is refused for its name or tax number: the rest of it is not read.
std::optional<Cliente> leerCliente(CeldasFila &c, const std::string &empresaId,
                                   const QDateTime &ahora) {
    std::string nombre = c.obligatorio(0);
    std::string nif = c.nif(2);
    if (!c.errores.empty()) return std::nullopt;
    std::optional<Cliente> fila(std::in_place);
    Cliente &cl = *fila;
    cl.nombre = std::move(nombre);
    cl.nombreComercial = c.opcional(1);
    if (!nif.empty()) cl.nif = std::move(nif);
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
    cl.id = cl.nif ? idDeNif(empresaId, *cl.nif)
                   : idImportado(empresaId, "cliente", claveClienteSinNif(cl));
    return fila;
}

FilaArticulo leerArticulo(CeldasFila &c) {
    FilaArticulo a;
    a.nombre = c.obligatorio(0);
    a.descripcion = c.opcional(1);
    a.precio = c.importe(2, true);
    a.iva = c.iva(3);
    a.familia = c.obligatorio(4);
    a.codigoBarras = c.opcional(5);
    a.precioEditable = esSi(c.texto(6));
    a.descripcionEditable = esSi(c.texto(7));
    return a;
}

FilaAlbaran leerAlbaran(CeldasFila &c, SerieCorrelativo &s) {
    FilaAlbaran a;
    s = c.numero(a.numero, "A");
    a.fecha = c.fecha(1, true).value_or(QDateTime());
    a.fechaVencimiento = c.fecha(2, false);
    a.clienteNombre = c.obligatorio(3);
    a.descuento = c.porcentaje(4, 0, "un descuento");
    a.baseImponible = c.importe(5, true);
    a.total = c.importe(6, true);
    a.iva = c.iva(7);
    if (!c.texto(8).isEmpty()) a.metodoCobro = normalizarMetodoPago(c.texto(8));
    a.nombre = c.obligatorio(9);
    a.notas = c.opcional(10);
    a.serie = s.serie;
    a.numeroCorrelativo = s.correlativo.value_or(0);
    return a;
}

FilaPresupuesto leerPresupuesto(CeldasFila &c, SerieCorrelativo &s) {
    FilaPresupuesto p;
    s = c.numero(p.numero, "P");
    p.fecha = c.fecha(1, true).value_or(QDateTime());
    p.fechaVencimiento = c.fecha(2, false);
    p.total = c.importe(3, true);
    p.iva = c.iva(4);
    if (!c.texto(5).isEmpty()) p.metodoCobro = normalizarMetodoPago(c.texto(5));
    p.nombre = c.obligatorio(6);
    p.notas = c.opcional(7);
    const char *destinos[] = {"albaran", "proforma", "factura"};
    for (int i = 0; i < 3; ++i)
        if (!c.texto(8 + i).isEmpty()) p.tiposDestino.emplace_back(destinos[i]);
    p.convertido = !p.tiposDestino.empty();
    p.serie = s.serie;
    p.numeroCorrelativo = s.correlativo.value_or(0);
    return p;
}

FilaFactura leerFactura(CeldasFila &c, const std::string &empresaId, SerieCorrelativo &s) {
    FilaFactura f;
    s = c.numero(f.numero, "F");
    f.fecha = c.fecha(1, true).value_or(QDateTime());
    f.fechaVencimiento = c.fecha(2, false);
    f.fechaCobro = c.fecha(3, false);
    f.clienteNombre = c.obligatorio(4);
    f.clienteNif = Cliente::nifCanonico(c.texto(5).toStdString());
    f.clienteId = idClienteImportado(empresaId, c.texto(5));
    f.total = c.importe(6, true);
    f.iva = c.iva(7);
    if (!c.texto(8).isEmpty()) f.metodoCobro = normalizarMetodoPago(c.texto(8));
    f.nombre = c.obligatorio(9);
    f.notas = c.opcional(10);
    f.serie = s.serie;
    f.numeroCorrelativo = s.correlativo.value_or(0);
    return f;
}

FilaTicketTPV leerTicket(CeldasFila &c, SerieCorrelativo &s) {
    FilaTicketTPV t;
    s = c.numero(t.numero, "T");
    t.fechaHora = c.fecha(1, true).value_or(QDateTime());
    t.nombre = c.obligatorio(3);
    t.total = c.importe(4, true);
    t.iva = c.iva(5);
    t.metodoPago = normalizarMetodoPago(c.texto(6));
    t.operadorNombre = c.opcional(7);
    t.serie = s.serie;
    t.numeroCorrelativo = s.correlativo.value_or(0);
    return t;
}

FilaCierre leerCierre(CeldasFila &c) {
    FilaCierre f;
    f.abiertaEn = c.fecha(0, false);
    f.cerradaEn = c.fecha(1, true).value_or(QDateTime());
    f.totalVentas = c.importe(2, true);
    f.numTickets = c.entero(3);
    f.efectivo = c.importe(4, false);
    f.tarjeta = c.importe(5, false);
    f.transferencia = c.importe(6, false);
    f.operadorNombre = c.opcional(7);
    f.cierreNombre = c.opcional(8);
    return f;
}

// What tells a row apart from the others of the file: a number, tax number or bar code
// (in column `campo`, named `que`), or the whole row.
struct Identidad {
    std::string clave;
    int campo = 0;
    const char *que = nullptr;  // none: the key is the whole row
};

Identidad identidadCliente(const Cliente &c) {
    if (c.nif) return {"nif:" + *c.nif, 2, "NIF"};
    return {claveClienteSinNif(c), 0};
}
Identidad identidadArticulo(const FilaArticulo &a) {
    return {claveArticulo(a), a.codigoBarras ? 5 : 0,
            a.codigoBarras ? "código de barras" : nullptr};
}
Identidad identidadNumero(const std::string &numero) { return {numero, 0, "número"}; }

// The rows of the file read so far, by what tells them apart: its identity as it stands
// when short, else its digest, whatever its length. The texts of an earlier row are read
// again from the sheet (`textosDe`, by sheet row) only when a row repeats its identity.
class FilasVistas {
public:
    explicit FilasVistas(std::function<QString(int)> textosDe) : textosDe_(std::move(textosDe)) {}

    // An error in `c` when an earlier row has the same identity.
    void comprobar(CeldasFila &c, const Identidad &id) {
        const auto [it, nueva] = vistas_.try_emplace(claveGuardada(id.clave), c.fila());
        if (nueva) return;
        const int anterior = it->second;
        const bool igual = !id.que || textosDe_(anterior) == c.textos();
        c.fallo(id.campo, igual ? QStringLiteral("repetida en el archivo (fila %1)").arg(anterior)
                                : QStringLiteral("%1 repetido en el archivo (fila %2)")
                                      .arg(QString::fromUtf8(id.que))
                                      .arg(anterior));
    }

private:
    static constexpr size_t kLargoHuella = 32;  // bytes of a SHA-256 digest
    // A digest is kept one byte longer than any identity kept as it stands.
    static std::string claveGuardada(const std::string &clave) {
        if (clave.size() <= kLargoHuella) return clave;
        const QByteArray h = QCryptographicHash::hash(
            QByteArrayView(clave.data(), qsizetype(clave.size())), QCryptographicHash::Sha256);
        return std::string(h.constData(), size_t(h.size())) + '#';
    }
    std::function<QString(int)> textosDe_;
    std::unordered_map<std::string, int> vistas_;  // the sheet row of each identity
};

// What the reading of a sheet keeps beside its result.
struct Lectura {
    ResultadoParseado &r;
    const std::string &empresaId;
    const QDateTime &ahora;
    FilasVistas vistas;
    double suma = 0;
    qint64 caracteres = 0;
};

// Every row read is the texts of its cells, read field by field, and kept when it is
// good: past the bound, a shared text counted as often as rows show it, the sheet is
// refused before the time and the memory its rows would take.
void contarCaracteres(Lectura &l, const CeldasFila &c) {
    l.caracteres += c.caracteres();
    if (l.caracteres > kMaxCaracteresFilas)
        throw ErrorPlantilla(QStringLiteral("No se puede importar el archivo: sus filas tienen "
                                            "más de %1 caracteres de texto")
                                 .arg(formatearNumero(double(kMaxCaracteresFilas), 0))
                                 .toStdString());
}

// Adds the row read from `c` to the result, or its errors.
void guardarFila(Lectura &l, CeldasFila &c) {
    ResultadoParseado &r = l.r;
    c.comprobarFormulas();
    SerieCorrelativo s;
    auto anotar = [&](auto &lista, auto &fila, double importe, const Identidad &id) {
        if (c.errores.empty()) l.vistas.comprobar(c, id);
        if (!c.errores.empty()) return;
        lista.push_back(std::move(fila));
        l.suma += importe;
        if (r.tipo != TipoImportacion::clientes && r.tipo != TipoImportacion::articulos &&
            r.tipo != TipoImportacion::cierres)
            anotarMaximo(r.maximos, s);
    };
    switch (r.tipo) {
    case TipoImportacion::clientes: {
        std::optional<Cliente> f = leerCliente(c, l.empresaId, l.ahora);
        if (f) anotar(r.clientes, *f, 0, identidadCliente(*f));
        break;
    }
    case TipoImportacion::articulos: {
        FilaArticulo f = leerArticulo(c);
        anotar(r.articulos, f, 0, identidadArticulo(f));
        break;
    }
    case TipoImportacion::albaranes: {
        FilaAlbaran f = leerAlbaran(c, s);
        anotar(r.albaranes, f, f.total, identidadNumero(f.numero));
        break;
    }
    case TipoImportacion::presupuestos: {
        FilaPresupuesto f = leerPresupuesto(c, s);
        anotar(r.presupuestos, f, f.total, identidadNumero(f.numero));
        break;
    }
    case TipoImportacion::facturas: {
        FilaFactura f = leerFactura(c, l.empresaId, s);
        anotar(r.facturas, f, f.total, identidadNumero(f.numero));
        break;
    }
    case TipoImportacion::ticketsTpv: {
        FilaTicketTPV f = leerTicket(c, s);
        anotar(r.tickets, f, f.total, identidadNumero(f.numero));
        break;
    }
    case TipoImportacion::cierres: {
        FilaCierre f = leerCierre(c);
        anotar(r.cierres, f, f.totalVentas, Identidad{claveCierre(f), 1});
        break;
    }
    }
    r.errores.insert(r.errores.end(), std::make_move_iterator(c.errores.begin()),
                     std::make_move_iterator(c.errores.end()));
}

// Whether a cell of row 3 still holds the template's example: the same text (any case),
// the same number or the same date, whatever form the spreadsheet gave it.
bool igualQueEjemplo(const QString &celda, const QString &ejemplo) {
    if (celda.compare(ejemplo, Qt::CaseInsensitive) == 0) return true;
    bool okA = false, okB = false;
    const double a = QString(celda).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okA);
    const double b = QString(ejemplo).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&okB);
    if (okA && okB) return a == b;
    const LecturaFecha fa = leerFechaPlantilla(celda), fb = leerFechaPlantilla(ejemplo);
    return fa.estado == LecturaFecha::Estado::valida && fb.estado == LecturaFecha::Estado::valida &&
           fa.valor == fb.valor;
}

// Row 3 holds the template's example and is not read: when the user typed over it,
// that row is told (it is left out like a row with errors).
void comprobarFilaEjemplo(ResultadoParseado &r, const HojaXlsx &h, const PlantillaDef &def,
                          const std::vector<int> &mapa) {
    for (size_t i = 0; i < def.columnas.size(); ++i) {
        if (mapa[i] < 0) continue;
        const QString celda = h.celda(2, mapa[i]);
        if ((celda.isEmpty() && !h.sinValorCalculado(2, mapa[i]) &&
             h.error(2, mapa[i]).isEmpty()) ||
            igualQueEjemplo(celda, def.columnas[i].ejemplo))
            continue;
        r.errores.push_back({3, def.columnas[i].cabecera,
                             QStringLiteral("la fila 3 es la del ejemplo y no se importa, pero ya "
                                            "no tiene el ejemplo: copia sus datos a partir de la "
                                            "fila 4")});
        return;
    }
}

QString resumenDe(const ResultadoParseado &r) {
    const int n = r.numFilas();
    const QString sep = QStringLiteral("  ·  ");
    switch (r.tipo) {
    case TipoImportacion::clientes: {
        int p = 0;
        for (const Cliente &c : r.clientes) p += c.esProveedor ? 1 : 0;
        return contado(n, QStringLiteral("registro"), QStringLiteral("registros")) + sep +
               contado(p, QStringLiteral("proveedor"), QStringLiteral("proveedores"));
    }
    case TipoImportacion::articulos: {
        // As the import creates them: one family per name, whatever its case.
        std::set<std::string> familias;
        for (const FilaArticulo &a : r.articulos) familias.insert(minusculas(a.familia));
        return contado(n, QStringLiteral("artículo"), QStringLiteral("artículos")) + sep +
               contado(qsizetype(familias.size()), QStringLiteral("familia"),
                       QStringLiteral("familias"));
    }
    case TipoImportacion::albaranes:
        return contado(n, QStringLiteral("albarán"), QStringLiteral("albaranes"));
    case TipoImportacion::presupuestos: {
        int c = 0;
        for (const FilaPresupuesto &p : r.presupuestos) c += p.convertido ? 1 : 0;
        const QString base =
            contado(n, QStringLiteral("presupuesto"), QStringLiteral("presupuestos"));
        return c >= 1 ? base + sep +
                            contado(c, QStringLiteral("convertido"), QStringLiteral("convertidos"))
                      : base;
    }
    case TipoImportacion::facturas: {
        int c = 0;
        for (const FilaFactura &f : r.facturas) c += f.fechaCobro ? 1 : 0;
        return contado(n, QStringLiteral("factura"), QStringLiteral("facturas")) + sep +
               contado(c, QStringLiteral("cobrada"), QStringLiteral("cobradas"));
    }
    case TipoImportacion::ticketsTpv:
        return contado(n, QStringLiteral("ticket"), QStringLiteral("tickets"));
    case TipoImportacion::cierres:
        return contado(n, QStringLiteral("cierre"), QStringLiteral("cierres"));
    }
    return {};
}

}  // namespace

ResultadoParseado leerPlantilla(TipoImportacion tipo, const HojaXlsx &hoja,
                                const std::string &empresaId, const QDateTime &ahora,
                                const std::vector<double> &tiposIva,
                                const std::function<void(double)> &progreso) {
    ResultadoParseado r;
    r.tipo = tipo;
    const PlantillaDef &def = definicionesPlantillas()[size_t(tipo)];
    const std::vector<int> mapa = columnasPorCabecera(hoja, def);
    comprobarFilaEjemplo(r, hoja, def, mapa);
    FilasVistas vistas(
        [&](int filaHoja) { return CeldasFila(hoja, filaHoja - 1, def, mapa, tiposIva).textos(); });
    Lectura l{r, empresaId, ahora, std::move(vistas), 0, 0};
    for (int fila = 3; fila < hoja.filas(); ++fila) {
        if (progreso && fila % 256 == 0) progreso(double(fila) / double(hoja.filas()));
        CeldasFila c(hoja, fila, def, mapa, tiposIva);
        if (c.vacia()) continue;
        contarCaracteres(l, c);
        guardarFila(l, c);
    }
    const bool conImporte = tipo != TipoImportacion::clientes && tipo != TipoImportacion::articulos;
    if (conImporte) r.importe = formatearEuros(l.suma);
    if (tipo == TipoImportacion::cierres)
        r.maximos.reset();
    else if (conImporte && !r.maximos)
        r.maximos.emplace();
    r.resumen = resumenDe(r);
    return r;
}

// ---- preview ----

namespace {

QString porcentajeTexto(double v) {
    return formatearNumero(v, v == std::floor(v) ? 0 : 2) + QLatin1Char('%');
}
QString oGuion(const std::optional<std::string> &t) {
    return t && !t->empty() ? QString::fromStdString(*t) : QStringLiteral("—");
}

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
            return QStringList{q(c.nombre), oGuion(c.nif), oGuion(c.email), oGuion(c.telefono),
                               c.esProveedor ? "Sí" : "No"};
        });
        break;
    case TipoImportacion::articulos:
        t.cabeceras = {"Nombre", "Precio", "IVA", "Familia", "Cód. barras"};
        filasDe(t, r.articulos, maximo, [](const FilaArticulo &a) {
            return QStringList{q(a.nombre), formatearEuros(a.precio), porcentajeTexto(a.iva),
                               q(a.familia), oGuion(a.codigoBarras)};
        });
        break;
    case TipoImportacion::albaranes:
        t.cabeceras = {"Número", "Fecha", "Cliente", "Base", "Total"};
        filasDe(t, r.albaranes, maximo, [](const FilaAlbaran &a) {
            return QStringList{q(a.numero), formatearFecha(a.fecha), q(a.clienteNombre),
                               formatearEuros(a.baseImponible), formatearEuros(a.total)};
        });
        break;
    case TipoImportacion::presupuestos:
        t.cabeceras = {"Número", "Fecha", "Importe", "IVA", "Convertido"};
        filasDe(t, r.presupuestos, maximo, [](const FilaPresupuesto &p) {
            QStringList destinos;
            for (const std::string &d : p.tiposDestino) destinos << q(d);
            return QStringList{q(p.numero), formatearFecha(p.fecha), formatearEuros(p.total),
                               porcentajeTexto(p.iva),
                               p.convertido ? destinos.join(QStringLiteral(", ")) : "No"};
        });
        break;
    case TipoImportacion::facturas:
        t.cabeceras = {"Número", "Fecha", "Cliente", "Importe", "Estado"};
        filasDe(t, r.facturas, maximo, [](const FilaFactura &f) {
            return QStringList{q(f.numero), formatearFecha(f.fecha), q(f.clienteNombre),
                               formatearEuros(f.total), f.fechaCobro ? "Cobrada" : "Pendiente"};
        });
        break;
    case TipoImportacion::ticketsTpv:
        t.cabeceras = {"Número", "Fecha/Hora", "Concepto", "Importe", "Pago"};
        filasDe(t, r.tickets, maximo, [](const FilaTicketTPV &f) {
            return QStringList{q(f.numero), formatearFechaHora(f.fechaHora), q(f.nombre),
                               formatearEuros(f.total), q(f.metodoPago)};
        });
        break;
    case TipoImportacion::cierres:
        t.cabeceras = {"Cierre", "Total", "Tickets", "Efectivo", "Tarjeta"};
        filasDe(t, r.cierres, maximo, [](const FilaCierre &f) {
            return QStringList{formatearFechaHora(f.cerradaEn), formatearEuros(f.totalVentas),
                               QString::number(f.numTickets), formatearEuros(f.efectivo),
                               formatearEuros(f.tarjeta)};
        });
        break;
    }
    return t;
}

}  // namespace qx
