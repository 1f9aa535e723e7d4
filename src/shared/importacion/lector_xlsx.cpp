#include "shared/importacion/lector_xlsx.h"

#include "core/util/dinero.h"
#include "shared/importacion/lector_xml_simple.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace qx {

ErrorLecturaXlsx::ErrorLecturaXlsx()
    : std::runtime_error("No se pudo leer el archivo (solo .xlsx)") {}

ErrorLecturaXlsx::ErrorLecturaXlsx(const QString &mensaje)
    : std::runtime_error(mensaje.toStdString()) {}

namespace {

template <typename It> It primeraDesde(It desde, It hasta, qint64 clave) {
    return std::lower_bound(desde, hasta, quint64(clave),
                            [](const auto &c, quint64 k) { return c.clave < k; });
}

}  // namespace

const HojaXlsx::Celda *HojaXlsx::buscar(qint64 clave, const Celda *desde,
                                        const Celda *hasta) const {
    if (!aparte_.isEmpty())
        if (const auto it = aparte_.constFind(clave); it != aparte_.cend()) return &*it;
    const Celda *c = primeraDesde(desde, hasta, clave);
    return c != hasta && c->clave == quint64(clave) ? c : nullptr;
}

const HojaXlsx::Celda *HojaXlsx::buscar(qint64 clave) const {
    return buscar(clave, enOrden_.data(), enOrden_.data() + enOrden_.size());
}

HojaXlsx::Celda *HojaXlsx::buscar(qint64 clave) {
    return const_cast<Celda *>(std::as_const(*this).buscar(clave));
}

QString HojaXlsx::celda(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return {};
    const Celda *c = buscar(qint64(fila) * kColumnasHoja + columna);
    return c ? c->texto : QString();
}

bool HojaXlsx::esNumero(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return false;
    const Celda *c = buscar(qint64(fila) * kColumnasHoja + columna);
    return c && c->numero;
}

bool HojaXlsx::sinValorCalculado(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return false;
    return sinValor_.contains(qint64(fila) * kColumnasHoja + columna);
}

QString HojaXlsx::error(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return {};
    return errores_.value(qint64(fila) * kColumnasHoja + columna);
}

void HojaXlsx::leerFila(int fila, const std::vector<int> &columnas,
                        std::vector<CeldaLeida> &celdas) const {
    celdas.assign(columnas.size(), CeldaLeida());
    if (fila < 0) return;
    const qint64 base = qint64(fila) * kColumnasHoja;
    const Celda *inicio = enOrden_.data(), *fin = inicio + enOrden_.size();
    const Celda *desde = primeraDesde(inicio, fin, base);
    const Celda *hasta =
        primeraDesde(desde, std::min(fin, desde + kColumnasHoja), base + kColumnasHoja);
    for (size_t i = 0; i < columnas.size(); ++i) {
        const int columna = columnas[i];
        if (columna < 0 || columna >= kColumnasHoja) continue;
        const qint64 clave = base + columna;
        CeldaLeida &c = celdas[i];
        if (const Celda *e = buscar(clave, desde, hasta)) {
            c.texto = e->texto;
            c.numero = e->numero;
        }
        if (!errores_.isEmpty()) c.error = errores_.value(clave);
        if (!sinValor_.isEmpty()) c.sinValor = sinValor_.contains(clave);
    }
}

void HojaXlsx::poner(int fila, int columna, const QString &texto, bool numero) {
    if (texto.isEmpty() || fila < 0 || columna < 0 || columna >= kColumnasHoja) return;
    const qint64 clave = qint64(fila) * kColumnasHoja + columna;
    // Every cell put aside comes before the last one in order: a later one is new.
    if (enOrden_.empty() || quint64(clave) > enOrden_.back().clave)
        enOrden_.emplace_back(clave, texto, numero);
    else if (Celda *c = buscar(clave))
        *c = Celda(clave, texto, numero);
    else
        aparte_.insert(clave, Celda(clave, texto, numero));
    if (!sinValor_.isEmpty()) sinValor_.remove(clave);
    if (!errores_.isEmpty()) errores_.remove(clave);
    filas_ = std::max(filas_, fila + 1);
    columnas_ = std::max(columnas_, columna + 1);
}

void HojaXlsx::marcarSinValor(int fila, int columna) {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return;
    sinValor_.insert(qint64(fila) * kColumnasHoja + columna);
    filas_ = std::max(filas_, fila + 1);
    columnas_ = std::max(columnas_, columna + 1);
}

void HojaXlsx::marcarError(int fila, int columna, const QString &codigo) {
    if (codigo.isEmpty() || fila < 0 || columna < 0 || columna >= kColumnasHoja) return;
    const qint64 clave = qint64(fila) * kColumnasHoja + columna;
    if (Celda *c = buscar(clave)) *c = Celda(clave, QString(), false);
    sinValor_.remove(clave);
    errores_.insert(clave, codigo);
    filas_ = std::max(filas_, fila + 1);
    columnas_ = std::max(columnas_, columna + 1);
}

void HojaXlsx::reservar(qsizetype celdas) {
    enOrden_.reserve(size_t(std::max<qsizetype>(celdas, 0)));
}

namespace {

constexpr int kMaxFilasXlsx = 1048576;
constexpr int kMaxColumnasXlsx = 16384;
// How many cells or shared texts are read between two calls of the progress.
constexpr int kAvisoCada = 1024;

QString miles(qint64 n) { return formatearNumero(double(n), 0); }

// A workbook past one of the reader's bounds, named in the message.
[[noreturn]] void fueraDeLimites(const QString &motivo) {
    throw ErrorLecturaXlsx(QStringLiteral("No se puede importar el archivo: ") + motivo +
                           QLatin1Char('.'));
}

// "64 MB", or the bytes when the bound is not a whole number of megabytes.
QString textoBytes(qint64 n) {
    constexpr qint64 mb = 1024 * 1024;
    return n % mb == 0 ? QStringLiteral("%1 MB").arg(miles(n / mb))
                       : QStringLiteral("%1 bytes").arg(miles(n));
}

// One reading of a workbook: its bounds, what it has kept so far, and its progress,
// told in two stretches (the shared texts, then the sheet) weighed by their sizes.
class LecturaLibro {
public:
    LecturaLibro(const LimitesXlsx &limites, const std::function<void(double)> &progreso)
        : limites(limites), progreso_(progreso) {}

    const LimitesXlsx &limites;

    void comprobarTexto(qsizetype largo) const {
        if (largo > limites.largoTexto)
            fueraDeLimites(QStringLiteral("tiene un texto de más de %1 caracteres")
                               .arg(miles(limites.largoTexto)));
    }
    void comprobarCeldas(qint64 n) const {
        if (n > limites.celdas)
            fueraDeLimites(
                QStringLiteral("tiene más de %1 celdas con datos").arg(miles(limites.celdas)));
    }
    void comprobarCompartidas(qint64 n) const {
        if (n > limites.celdas)
            fueraDeLimites(
                QStringLiteral("tiene más de %1 textos compartidos").arg(miles(limites.celdas)));
    }
    [[noreturn]] void parteGrande() const {
        fueraDeLimites(QStringLiteral("tiene una parte que ocupa más de %1 al descomprimirla")
                           .arg(textoBytes(limites.parte)));
    }
    // Characters of text the sheet keeps from now on.
    void guardar(qsizetype caracteres) {
        caracteres_ += caracteres;
        if (caracteres_ > limites.caracteres)
            fueraDeLimites(QStringLiteral("tiene más de %1 caracteres de texto")
                               .arg(miles(limites.caracteres)));
    }

    // The shared texts take the share of the progress their size has beside the sheet's.
    void pesos(qint64 compartidas, qint64 hoja) {
        corte_ = compartidas + hoja > 0 ? double(compartidas) / double(compartidas + hoja) : 0;
    }
    void enCompartidas() { tramo_ = {0, corte_}; }
    void enHoja() { tramo_ = {corte_, 1}; }
    // `parte` (0 to 1) of the stretch under way is done.
    void avanzar(double parte) {
        if (!progreso_) return;
        const double v = tramo_.first + (tramo_.second - tramo_.first) * std::clamp(parte, 0., 1.);
        hecho_ = std::max(hecho_, v);
        progreso_(hecho_);
    }
    // The XML reader `x` stands at some point of `xml`.
    template <typename X> void avanzar(const X &x, const QByteArray &xml) {
        if (progreso_ && !xml.isEmpty()) avanzar(double(x.characterOffset()) / double(xml.size()));
    }
    void terminar() {
        if (progreso_) progreso_(1.0);
    }
    // The characters kept so far, to go back to when a part is read again.
    qint64 guardados() const { return caracteres_; }
    void volverA(qint64 guardados) { caracteres_ = guardados; }

private:
    const std::function<void(double)> &progreso_;
    qint64 caracteres_ = 0;
    double corte_ = 0;
    std::pair<double, double> tramo_{0, 0};
    double hecho_ = 0;
};

// The size the archive gives for the part `nombre` unpacked; 0 when it has no such part.
qint64 tamanoDeclarado(QuaZip &zip, const QString &nombre) {
    QuaZipFileInfo64 info;
    if (!zip.setCurrentFile(nombre, QuaZip::csSensitive) || !zip.getCurrentFileInfo(&info))
        return 0;
    return qint64(std::min<quint64>(info.uncompressedSize, quint64(1) << 62));
}

// The part unpacked: refused past the bound when the archive declares it so, before it
// is unpacked, or when it turns out so while it is.
QByteArray leerParte(QuaZip &zip, const QString &nombre, bool obligatoria, LecturaLibro &l) {
    if (!zip.setCurrentFile(nombre, QuaZip::csSensitive)) {
        if (obligatoria) throw ErrorLecturaXlsx();
        return {};
    }
    QuaZipFileInfo64 info;
    const bool conInfo = zip.getCurrentFileInfo(&info);
    if (conInfo && info.uncompressedSize > quint64(l.limites.parte)) l.parteGrande();
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly)) throw ErrorLecturaXlsx();
    QByteArray datos;
    if (conInfo) datos.reserve(qsizetype(info.uncompressedSize));  // within the bound
    char trozo[65536];
    for (;;) {
        const qint64 n = f.read(trozo, sizeof trozo);
        if (n < 0) throw ErrorLecturaXlsx();
        if (n == 0) break;
        if (datos.size() + n > l.limites.parte) l.parteGrande();
        datos.append(trozo, n);
        l.avanzar(0);  // where a cancel is heard
    }
    const bool fin = f.atEnd();
    f.close();
    if (!fin || f.getZipError() != 0) throw ErrorLecturaXlsx();
    return datos;
}

// How many elements named `nombre` (in any namespace) the XML opens: as many as a reader
// of it will find, counted before reading it. Comments, CDATA sections and processing
// instructions are passed over.
qint64 contarElementos(const QByteArray &xml, QByteArrayView nombre) {
    qint64 n = 0;
    const qsizetype largo = xml.size();
    const char *d = xml.constData();
    const QByteArrayView vista(xml);
    qsizetype i = 0;
    auto saltarHasta = [&](const char *cierre, qsizetype desde) {
        const qsizetype j = xml.indexOf(cierre, desde);
        return j < 0 ? largo : j + qsizetype(qstrlen(cierre));
    };
    while (i < largo) {
        const void *p = std::memchr(d + i, '<', size_t(largo - i));
        if (!p) break;
        i = static_cast<const char *>(p) - d + 1;
        if (i >= largo) break;
        const char primero = d[i];
        if (primero == '/') continue;  // an end tag
        if (primero == '!') {
            if (vista.sliced(i).startsWith("!--"))
                i = saltarHasta("-->", i + 3);
            else if (vista.sliced(i).startsWith("![CDATA["))
                i = saltarHasta("]]>", i + 8);
            continue;
        }
        if (primero == '?') {
            i = saltarHasta("?>", i + 1);
            continue;
        }
        // The name up to its end, its local part after the last colon.
        qsizetype j = i, local = i;
        for (; j < largo; ++j) {
            const char c = d[j];
            if (c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\n' || c == '\r') break;
            if (c == ':') local = j + 1;
        }
        if (j - local == nombre.size() &&
            std::memcmp(d + local, nombre.data(), size_t(j - local)) == 0)
            ++n;
        i = j;
    }
    return n;
}

// The attribute's value as a view into `atributos`, which the caller keeps (read through
// a const list: a list walked as non-const would be copied whole at each call).
QStringView valorAtributo(const QXmlStreamAttributes &atributos, QStringView nombre) {
    for (const QXmlStreamAttribute &a : atributos)
        if (a.name() == nombre) return a.value();
    return {};
}

// A large part read as a device rather than as one array: the reader then decodes it a
// few kilobytes at a time into the same memory, instead of into one copy twice its size
// written page by page.
class ParteComoDispositivo {
public:
    explicit ParteComoDispositivo(const QByteArray &xml) {
        buffer_.setData(xml);  // shared, not copied
        buffer_.open(QIODevice::ReadOnly);
    }
    QIODevice *dispositivo() { return &buffer_; }

private:
    QBuffer buffer_;
};

// QXmlStreamReader as the large parts are read (as LectorXmlSimple is): each element's
// attributes at hand until the next one starts.
class LectorQt {
public:
    explicit LectorQt(QIODevice *dispositivo) : x_(dispositivo) {}
    QXmlStreamReader::TokenType readNext() {
        const auto t = x_.readNext();
        if (t == QXmlStreamReader::StartElement) atributos_ = x_.attributes();
        return t;
    }
    bool atEnd() const { return x_.atEnd(); }
    bool hasError() const { return x_.hasError(); }
    void raiseError() { x_.raiseError(); }
    qint64 characterOffset() const { return x_.characterOffset(); }
    QStringView name() const { return x_.name(); }
    QStringView text() const { return x_.text(); }
    QStringView valorAtributo(QStringView nombre) const {
        return qx::valorAtributo(atributos_, nombre);
    }
    QString readElementText() { return x_.readElementText(QXmlStreamReader::IncludeChildElements); }

private:
    QXmlStreamReader x_;
    QXmlStreamAttributes atributos_;
};

// Reads a large part with LectorXmlSimple, or, when that reader cannot (see its header),
// again from its start with QXmlStreamReader. `leer(x)` reads the whole part from a
// reader and says whether it read it without an error; what it kept of a first reading
// is for it to drop when it starts. A part QXmlStreamReader cannot read either is
// refused.
template <typename F> void leerParteXml(const QByteArray &xml, LecturaLibro &l, F leer) {
    const qint64 guardados = l.guardados();
    {
        LectorXmlSimple x(xml);
        if (leer(x)) return;
    }
    l.volverA(guardados);
    ParteComoDispositivo parte(xml);
    LectorQt x(parte.dispositivo());
    if (!leer(x)) throw ErrorLecturaXlsx();
}

QString atributo(const QXmlStreamReader &x, QStringView nombre) {
    const QXmlStreamAttributes atributos = x.attributes();
    return valorAtributo(atributos, nombre).toString();
}

struct LibroXml {
    QString hojaId, hojaNombre;
    bool fecha1904 = false;
};

LibroXml leerLibro(const QByteArray &xml) {
    LibroXml l;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"workbookPr") {
            const QString v = atributo(x, u"date1904");
            l.fecha1904 = v == u"1" || v == u"true";
        } else if (x.name() == u"sheet" && l.hojaNombre.isEmpty()) {
            l.hojaNombre = atributo(x, u"name");
            l.hojaId = atributo(x, u"id");
            if (l.hojaNombre.isEmpty()) l.hojaNombre = QStringLiteral("Hoja");
        }
    }
    if (x.hasError() || l.hojaNombre.isEmpty()) throw ErrorLecturaXlsx();
    return l;
}

// A relationship's target as a path inside the archive: absolute ("/xl/...") or relative
// to the folder of the part that names it ("worksheets/sheet1.xml", "./styles.xml",
// "../xl/...").
QString rutaDestino(const QString &carpeta, const QString &destino) {
    if (destino.startsWith(QLatin1Char('/'))) return destino.mid(1);
    QStringList partes = carpeta.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : destino.split(QLatin1Char('/'))) {
        if (p == u"..") {
            if (!partes.isEmpty()) partes.removeLast();
        } else if (!p.isEmpty() && p != u".") {
            partes << p;
        }
    }
    return partes.join(QLatin1Char('/'));
}

// The workbook part, as the package's relationships name it ("xl/workbook.xml" when
// they do not).
QString rutaLibro(const QByteArray &rels) {
    QXmlStreamReader x(rels);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship") continue;
        if (atributo(x, u"Type").endsWith(QStringLiteral("/officeDocument")))
            return rutaDestino(QString(), atributo(x, u"Target"));
    }
    return QStringLiteral("xl/workbook.xml");
}

// The parts the workbook's relationships name: the first sheet (by its id), the shared
// strings and the styles. Where the relationships say nothing, the usual names.
struct PartesLibro {
    QString hoja = QStringLiteral("xl/worksheets/sheet1.xml");
    QString compartidas = QStringLiteral("xl/sharedStrings.xml");
    QString estilos = QStringLiteral("xl/styles.xml");
};

PartesLibro leerRelaciones(const QByteArray &rels, const QString &carpeta, const QString &idHoja) {
    PartesLibro p;
    QXmlStreamReader x(rels);
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != u"Relationship") continue;
        const QString tipo = atributo(x, u"Type");
        const QString destino = rutaDestino(carpeta, atributo(x, u"Target"));
        if (atributo(x, u"Id") == idHoja)
            p.hoja = destino;
        else if (tipo.endsWith(QStringLiteral("/sharedStrings")))
            p.compartidas = destino;
        else if (tipo.endsWith(QStringLiteral("/styles")))
            p.estilos = destino;
    }
    return p;
}

// The text of an <si> or <is> element (the reader stands on its start): its <t>
// elements, plain or in rich text runs, without phonetic guides (<rPh>). `fin` is the
// element's name.
template <typename X> QString textoEnriquecido(X &x, QStringView fin, const LecturaLibro &l) {
    QString texto;
    int fonetica = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == fin && fonetica == 0) break;
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"rPh")
                ++fonetica;
            else if (x.name() == u"t" && fonetica == 0) {
                texto += x.readElementText();
                l.comprobarTexto(texto.size());
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"rPh" && fonetica > 0) {
            --fonetica;
        }
    }
    return texto;
}

// The shared strings, trimmed as the cells that show them read; none when the workbook
// has no such part (it is optional: writers that keep text in the cells, as openpyxl
// does, leave it out). Counted before they are read; each one is kept once, however many
// cells show it.
QStringList leerCompartidas(const QByteArray &xml, LecturaLibro &l) {
    QStringList out;
    if (xml.isEmpty()) return out;
    const qint64 n = contarElementos(xml, "si");
    l.comprobarCompartidas(n);
    leerParteXml(xml, l, [&](auto &x) {
        out.clear();
        out.reserve(n);
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") {
                l.comprobarCompartidas(out.size() + 1);  // the count missed none
                out.append(textoEnriquecido(x, u"si", l).trimmed());
                l.guardar(out.constLast().size());
                if (out.size() % kAvisoCada == 0) l.avanzar(x, xml);
            }
        }
        return !x.hasError();
    });
    return out;
}

enum class ClaseFormato { general, fecha, hora, fechaHora, porcentaje };

// How a cell style shows a number: its kind, and for a whole-number format made only of
// zeros ("00000") how many digits it shows.
struct FormatoNumero {
    ClaseFormato clase = ClaseFormato::general;
    int ceros = 0;
};

FormatoNumero formatoDeCodigo(QString codigo) {
    static const QRegularExpression comillas(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]"));
    static const QRegularExpression soloCeros(QStringLiteral("^0+$"));
    codigo = codigo.section(QLatin1Char(';'), 0, 0).toLower().remove(comillas);
    const bool fecha = codigo.contains(QLatin1Char('d')) || codigo.contains(QLatin1Char('y'));
    const bool hora = codigo.contains(QLatin1Char('h')) || codigo.contains(QLatin1Char('s'));
    if (fecha && hora) return {ClaseFormato::fechaHora};
    if (fecha) return {ClaseFormato::fecha};
    if (hora) return {ClaseFormato::hora};
    if (codigo.contains(QLatin1Char('%'))) return {ClaseFormato::porcentaje};
    if (soloCeros.match(codigo).hasMatch()) return {ClaseFormato::general, int(codigo.size())};
    // "mm" alone, or "m/yy" style codes without day or year, stay numbers.
    return {};
}

FormatoNumero formatoIncorporado(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {ClaseFormato::fecha};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return {ClaseFormato::hora};
    if (id == 22) return {ClaseFormato::fechaHora};
    if (id == 9 || id == 10) return {ClaseFormato::porcentaje};
    return {};
}

// For each cell style index, how its number format shows a number.
std::vector<FormatoNumero> leerEstilos(const QByteArray &xml, const LimitesXlsx &limites) {
    QHash<int, FormatoNumero> propios;
    std::vector<FormatoNumero> out;
    QXmlStreamReader x(xml);
    bool enXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"numFmt") {
                const QString codigo = atributo(x, u"formatCode");
                if (codigo.size() > limites.largoFormato)
                    fueraDeLimites(QStringLiteral("tiene un formato de número de más de %1 "
                                                  "caracteres")
                                       .arg(miles(limites.largoFormato)));
                propios.insert(atributo(x, u"numFmtId").toInt(), formatoDeCodigo(codigo));
            } else if (x.name() == u"cellXfs") {
                enXfs = true;
            } else if (x.name() == u"xf" && enXfs && out.size() < 65536) {
                const int id = atributo(x, u"numFmtId").toInt();
                out.push_back(propios.contains(id) ? propios.value(id) : formatoIncorporado(id));
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"cellXfs") {
            enXfs = false;
        }
    }
    return out;  // a damaged styles part only loses the number formats
}

// The ISO text of a date serial: the day and the wall-clock time it shows, put together
// as text (a time the clocks skip that day is still the time the cell shows).
QString textoFecha(double n, ClaseFormato clase, bool fecha1904) {
    const QDate base =
        fecha1904 ? QDate(1904, 1, 1) : (n < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    const qint64 ms = qint64(std::llround(n * 86400000.0));
    const QDate dia = base.addDays(ms / 86400000);
    const QTime hora = QTime(0, 0).addMSecs(int(ms % 86400000));
    if (clase == ClaseFormato::hora && n < 1) return hora.toString(QStringLiteral("HH:mm:ss"));
    const QString textoDia = dia.toString(QStringLiteral("yyyy-MM-dd"));
    if (clase == ClaseFormato::fecha || hora == QTime(0, 0)) return textoDia;
    return textoDia + QLatin1Char('T') + hora.toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Whether `v` is a whole number in its own shortest form ("0", "23", never "023", "-1"
// or "1E3"), short enough to be read exactly: it is then shown as it is written.
bool enteroComoSeMuestra(QStringView v) {
    if (v.isEmpty() || v.size() > 15 || (v.size() > 1 && v[0] == u'0')) return false;
    for (const QChar c : v)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString textoNumero(const QString &v, FormatoNumero formato, bool fecha1904) {
    if (formato.clase == ClaseFormato::general && enteroComoSeMuestra(v))
        return formato.ceros > v.size() ? v.rightJustified(formato.ceros, QLatin1Char('0')) : v;
    bool ok = false;
    const double n = v.toDouble(&ok);
    if (!ok || !std::isfinite(n)) return v;
    const ClaseFormato clase = formato.clase;
    if (clase == ClaseFormato::porcentaje)
        return QString::number(n * 100, 'g', 12) + QLatin1Char('%');
    if (clase != ClaseFormato::general && n >= 0 && n < 2958466)
        return textoFecha(n, clase, fecha1904);
    if (n == std::floor(n) && std::fabs(n) < 1e15) {
        const QString entero = QString::number(qint64(n));
        return n >= 0 ? entero.rightJustified(formato.ceros, QLatin1Char('0')) : entero;
    }
    return QString::number(n, 'g', QLocale::FloatingPointShortest);
}

// `t` read as QString::toInt reads it; plain digits, as spreadsheets write their indexes
// and row numbers, are read here without its conversions.
int enteroEscrito(QStringView t, bool &ok) {
    if (!t.isEmpty() && t.size() <= 9) {
        int v = 0;
        for (const QChar c : t) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') return t.toInt(&ok);
            v = v * 10 + int(u - u'0');
        }
        ok = true;
        return v;
    }
    return t.toInt(&ok);
}

// "BC12" → column 54 (0-based) and row 11 (0-based); false when it is not a reference.
bool leerReferencia(QStringView ref, int &fila, int &columna) {
    int c = 0, r = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        const char16_t u = ref[i].toUpper().unicode();
        if (u < 'A' || u > 'Z' || i >= 3) return false;
        c = c * 26 + (u - 'A' + 1);
    }
    if (i == 0 || i == ref.size()) return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit() || r > kMaxFilasXlsx) return false;
        r = r * 10 + ref[i].digitValue();
    }
    if (c > kMaxColumnasXlsx || r < 1 || r > kMaxFilasXlsx) return false;
    fila = r - 1;
    columna = c - 1;
    return true;
}

struct ContextoHoja {
    const QStringList &compartidas;
    const std::vector<FormatoNumero> &estilos;
    bool fecha1904;
    LecturaLibro &lectura;
    QString &valor;  // a cell's <v>, its memory kept from cell to cell
};

// The text of the element the reader stands on, as readElementText gives it, into
// `texto` (its memory reused: most cells' values are short and read once).
template <typename X> void leerTextoEn(X &x, QString &texto) {
    // A cell that kept the last value as its text keeps that memory too.
    if (texto.isDetached())
        texto.resize(0);
    else
        texto = QString();
    while (!x.atEnd()) {
        const auto t = x.readNext();
        const bool caracteres =
            t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference;
        if (caracteres && texto.isNull())
            texto = x.text().toString();
        else if (caracteres)
            texto.append(x.text());
        else if (t == QXmlStreamReader::EndElement)
            break;
        else if (t == QXmlStreamReader::StartElement)
            x.raiseError();  // as readElementText does with an element inside
    }
}

// The cell's own text (not a shared one), trimmed, counted against the characters kept.
QString textoPropio(const QString &texto, LecturaLibro &l) {
    QString t = texto.trimmed();
    l.guardar(t.size());
    return t;
}

// A cell's type (its attribute t): any other reads as a number.
enum class TipoCelda { numero, compartida, enLinea, booleano, formula, fecha, error };

TipoCelda tipoCelda(QStringView t) {
    if (t == u"s") return TipoCelda::compartida;
    if (t == u"inlineStr") return TipoCelda::enLinea;
    if (t == u"b") return TipoCelda::booleano;
    if (t == u"str") return TipoCelda::formula;
    if (t == u"d") return TipoCelda::fecha;
    if (t == u"e") return TipoCelda::error;
    return TipoCelda::numero;
}

QString valorCelda(TipoCelda tipo, const QString &v, const QString &enLinea, int estilo,
                   const ContextoHoja &c, bool &numero) {
    numero = false;
    if (tipo == TipoCelda::compartida) {  // kept once, already trimmed
        bool ok = false;
        const int i = enteroEscrito(v, ok);
        return ok && i >= 0 && i < c.compartidas.size() ? c.compartidas.at(i) : QString();
    }
    if (tipo == TipoCelda::enLinea) return textoPropio(enLinea, c.lectura);
    if (tipo == TipoCelda::booleano)
        return v == u"1" ? QStringLiteral("true") : QStringLiteral("false");
    if (tipo == TipoCelda::formula || tipo == TipoCelda::fecha) return textoPropio(v, c.lectura);
    const FormatoNumero formato =
        estilo >= 0 && estilo < int(c.estilos.size()) ? c.estilos[size_t(estilo)] : FormatoNumero{};
    numero = formato.clase == ClaseFormato::general && !v.isEmpty();
    return v.isEmpty() ? QString() : textoPropio(textoNumero(v, formato, c.fecha1904), c.lectura);
}

// Reads one <c> element (the reader stands on its start) into the sheet.
// Its attributes are taken before the elements inside it are read.
template <typename X>
void leerCelda(X &x, int filaActual, int &columnaSiguiente, HojaXlsx &hoja, const ContextoHoja &c) {
    int fila = filaActual, columna = columnaSiguiente;
    const QStringView ref = x.valorAtributo(u"r");
    if (!ref.isEmpty() && !leerReferencia(ref, fila, columna)) fila = -1;
    const TipoCelda tipo = tipoCelda(x.valorAtributo(u"t"));
    bool okEstilo = false;
    int estilo = enteroEscrito(x.valorAtributo(u"s"), okEstilo);
    if (!okEstilo) estilo = -1;
    QString &v = c.valor;
    v.resize(0);
    QString enLinea;
    bool conValor = false, formula = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == u"c") break;
        if (t != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"v") {
            leerTextoEn(x, v);
            c.lectura.comprobarTexto(v.size());
            conValor = true;
        } else if (x.name() == u"is") {
            enLinea = textoEnriquecido(x, u"is", c.lectura);
        } else if (x.name() == u"f") {
            formula = true;
        }
    }
    columnaSiguiente = columna + 1;
    if (fila < 0 || columna >= kMaxColumnasXlsx) return;
    // A formula whose result was not stored (an empty one only counts for a text result).
    if (formula && (!conValor || (v.isEmpty() && tipo != TipoCelda::formula))) {
        hoja.marcarSinValor(fila, columna);
        return;
    }
    if (tipo == TipoCelda::error) {  // an error value, never a text
        hoja.marcarError(fila, columna, textoPropio(v, c.lectura));
        return;
    }
    bool numero = false;
    const QString texto = valorCelda(tipo, v, enLinea, estilo, c, numero);
    hoja.poner(fila, columna, texto, numero);
}

// "B4:D5" → its first and last cells; false when it is not a range.
bool leerRango(const QString &ref, int &f0, int &c0, int &f1, int &c1) {
    const QStringList extremos = ref.split(QLatin1Char(':'));
    if (extremos.size() != 2) return false;
    return leerReferencia(extremos[0], f0, c0) && leerReferencia(extremos[1], f1, c1) && f0 <= f1 &&
           c0 <= c1;
}

struct RangoCombinado {
    int f0 = 0, c0 = 0, f1 = 0, c1 = 0;
};

[[noreturn]] void demasiadasCombinadas(const LimitesXlsx &limites) {
    fueraDeLimites(QStringLiteral("tiene más celdas combinadas de las que se pueden leer "
                                  "(%1 rangos o %2 celdas como máximo)")
                       .arg(miles(limites.rangosCombinados), miles(limites.celdasCombinadas)));
}

// The merged ranges limited to the cells the sheet holds; refused past the bounds, before
// any is filled.
std::vector<RangoCombinado> rangosDentro(const HojaXlsx &hoja, const QStringList &rangos,
                                         const LimitesXlsx &limites) {
    if (rangos.size() > limites.rangosCombinados) demasiadasCombinadas(limites);
    std::vector<RangoCombinado> out;
    qint64 celdas = 0;
    for (const QString &r : rangos) {
        RangoCombinado g;
        if (!leerRango(r, g.f0, g.c0, g.f1, g.c1)) continue;
        g.f1 = std::min(g.f1, hoja.filas() - 1);
        g.c1 = std::min(g.c1, hoja.columnas() - 1);
        if (g.f1 < g.f0 || g.c1 < g.c0) continue;
        celdas += qint64(g.f1 - g.f0 + 1) * qint64(g.c1 - g.c0 + 1);
        if (celdas > limites.celdasCombinadas) demasiadasCombinadas(limites);
        out.push_back(g);
    }
    return out;
}

// Every cell of each merged range takes its first cell's value, as the sheet shows it.
// Ranges are limited to the cells the sheet holds.
void rellenarCombinadas(HojaXlsx &hoja, const QStringList &rangos, const LimitesXlsx &limites) {
    for (const RangoCombinado &g : rangosDentro(hoja, rangos, limites)) {
        const int f0 = g.f0, c0 = g.c0, f1 = g.f1, c1 = g.c1;
        const QString texto = hoja.celda(f0, c0);
        const bool numero = hoja.esNumero(f0, c0);
        const bool sinValor = hoja.sinValorCalculado(f0, c0);
        const QString error = hoja.error(f0, c0);
        for (int f = f0; f <= f1; ++f)
            for (int c = c0; c <= c1; ++c) {
                if (f == f0 && c == c0) continue;
                if (sinValor)
                    hoja.marcarSinValor(f, c);
                else if (!error.isEmpty())
                    hoja.marcarError(f, c, error);
                else
                    hoja.poner(f, c, texto, numero);
            }
    }
}

// The sheet's cells, counted before they are read.
void leerDatosHoja(const QByteArray &xml, HojaXlsx &hoja, const ContextoHoja &c) {
    LecturaLibro &l = c.lectura;
    const qint64 total = contarElementos(xml, "c");
    l.comprobarCeldas(total);
    const QString nombre = hoja.nombre;
    QStringList combinadas;
    leerParteXml(xml, l, [&](auto &x) {
        hoja = HojaXlsx();
        hoja.nombre = nombre;
        hoja.reservar(qsizetype(total));
        combinadas.clear();
        int fila = -1, columna = 0;
        qint64 celdas = 0, filas = 0;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement) continue;
            if (x.name() == u"row") {
                bool ok = false;
                const int r = enteroEscrito(x.valorAtributo(u"r"), ok);
                fila = ok && r >= 1 && r <= kMaxFilasXlsx ? r - 1 : fila + 1;
                columna = 0;
                if (++filas % kAvisoCada == 0) l.avanzar(x, xml);
            } else if (x.name() == u"c") {
                l.comprobarCeldas(++celdas);  // the count missed none
                if (celdas % kAvisoCada == 0) l.avanzar(x, xml);
                leerCelda(x, std::max(fila, 0), columna, hoja, c);
            } else if (x.name() == u"mergeCell") {
                if (combinadas.size() >= l.limites.rangosCombinados)
                    demasiadasCombinadas(l.limites);
                combinadas << x.valorAtributo(u"ref").toString();
            }
        }
        return !x.hasError();
    });
    rellenarCombinadas(hoja, combinadas, l.limites);
}

}  // namespace

HojaXlsx leerPrimeraHoja(const QByteArray &xlsx, const std::function<void(double)> &progreso,
                         const LimitesXlsx &limites) {
    QByteArray copia = xlsx;
    QBuffer buffer(&copia);
    if (!buffer.open(QIODevice::ReadOnly)) throw ErrorLecturaXlsx();
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) throw ErrorLecturaXlsx();
    LecturaLibro l(limites, progreso);
    const QString ruta = rutaLibro(leerParte(zip, QStringLiteral("_rels/.rels"), false, l));
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    const QString carpeta = barra < 0 ? QString() : ruta.left(barra);
    const QString relsLibro = (barra < 0 ? QString() : carpeta + QLatin1Char('/')) +
                              QStringLiteral("_rels/") + ruta.mid(barra + 1) +
                              QStringLiteral(".rels");
    const LibroXml libro = leerLibro(leerParte(zip, ruta, true, l));
    const PartesLibro partes =
        leerRelaciones(leerParte(zip, relsLibro, false, l), carpeta, libro.hojaId);
    l.pesos(tamanoDeclarado(zip, partes.compartidas), tamanoDeclarado(zip, partes.hoja));
    l.enCompartidas();
    const QStringList compartidas =
        leerCompartidas(leerParte(zip, partes.compartidas, false, l), l);
    const std::vector<FormatoNumero> estilos =
        leerEstilos(leerParte(zip, partes.estilos, false, l), limites);
    l.enHoja();
    const QByteArray datos = leerParte(zip, partes.hoja, true, l);
    zip.close();
    HojaXlsx hoja;
    hoja.nombre = libro.hojaNombre;
    QString valor;
    leerDatosHoja(datos, hoja, ContextoHoja{compartidas, estilos, libro.fecha1904, l, valor});
    l.terminar();
    return hoja;
}

}  // namespace qx
