#include "shared/importacion/lector_xlsx.h"

#include "core/util/dinero.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <cmath>
#include <vector>

namespace qx {

ErrorLecturaXlsx::ErrorLecturaXlsx()
    : std::runtime_error("No se pudo leer el archivo (solo .xlsx)") {}

ErrorLecturaXlsx::ErrorLecturaXlsx(const QString &mensaje)
    : std::runtime_error(mensaje.toStdString()) {}

QString HojaXlsx::celda(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return {};
    return datos_.value(qint64(fila) * kColumnasHoja + columna);
}

bool HojaXlsx::esNumero(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return false;
    return numeros_.contains(qint64(fila) * kColumnasHoja + columna);
}

bool HojaXlsx::sinValorCalculado(int fila, int columna) const {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return false;
    return sinValor_.contains(qint64(fila) * kColumnasHoja + columna);
}

void HojaXlsx::poner(int fila, int columna, const QString &texto, bool numero) {
    if (texto.isEmpty() || fila < 0 || columna < 0 || columna >= kColumnasHoja) return;
    const qint64 clave = qint64(fila) * kColumnasHoja + columna;
    datos_.insert(clave, texto);
    if (numero)
        numeros_.insert(clave);
    else
        numeros_.remove(clave);
    sinValor_.remove(clave);
    filas_ = std::max(filas_, fila + 1);
    columnas_ = std::max(columnas_, columna + 1);
}

void HojaXlsx::marcarSinValor(int fila, int columna) {
    if (fila < 0 || columna < 0 || columna >= kColumnasHoja) return;
    sinValor_.insert(qint64(fila) * kColumnasHoja + columna);
    filas_ = std::max(filas_, fila + 1);
    columnas_ = std::max(columnas_, columna + 1);
}

namespace {

// Largest part read from the archive, and the sheet's limits.
constexpr qint64 kMaxParteXlsx = 64LL * 1024 * 1024;
constexpr int kMaxFilasXlsx = 1048576;
constexpr int kMaxColumnasXlsx = 16384;

QString miles(qint64 n) { return formatearNumero(double(n), 0); }

// A workbook past one of the reader's bounds, named in the message.
[[noreturn]] void fueraDeLimites(const QString &motivo) {
    throw ErrorLecturaXlsx(QStringLiteral("No se puede importar el archivo: ") + motivo +
                           QLatin1Char('.'));
}

void comprobarTexto(qsizetype largo) {
    if (largo > kLimitesXlsx.largoTexto)
        fueraDeLimites(QStringLiteral("tiene un texto de más de %1 caracteres")
                           .arg(miles(kLimitesXlsx.largoTexto)));
}

void comprobarCeldas(qint64 n) {
    if (n > kLimitesXlsx.celdas)
        fueraDeLimites(
            QStringLiteral("tiene más de %1 celdas con datos").arg(miles(kLimitesXlsx.celdas)));
}

QByteArray leerParte(QuaZip &zip, const QString &nombre, bool obligatoria) {
    if (!zip.setCurrentFile(nombre, QuaZip::csSensitive)) {
        if (obligatoria) throw ErrorLecturaXlsx();
        return {};
    }
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly)) throw ErrorLecturaXlsx();
    QByteArray datos;
    char trozo[65536];
    for (;;) {
        const qint64 n = f.read(trozo, sizeof trozo);
        if (n < 0) throw ErrorLecturaXlsx();
        if (n == 0) break;
        if (datos.size() + n > kMaxParteXlsx) throw ErrorLecturaXlsx();
        datos.append(trozo, n);
    }
    const bool fin = f.atEnd();
    f.close();
    if (!fin || f.getZipError() != 0) throw ErrorLecturaXlsx();
    return datos;
}

QString atributo(const QXmlStreamReader &x, QStringView nombre) {
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == nombre) return a.value().toString();
    return {};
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
// elements, plain or in rich text runs, without phonetic guides (<rPh>).
QString textoEnriquecido(QXmlStreamReader &x) {
    const QString fin = x.name().toString();
    QString texto;
    int fonetica = 0;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == fin && fonetica == 0) break;
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"rPh")
                ++fonetica;
            else if (x.name() == u"t" && fonetica == 0) {
                texto += x.readElementText(QXmlStreamReader::IncludeChildElements);
                comprobarTexto(texto.size());
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == u"rPh" && fonetica > 0) {
            --fonetica;
        }
    }
    return texto;
}

// The shared strings; none when the workbook has no such part (it is optional: writers
// that keep text in the cells, as openpyxl does, leave it out).
QStringList leerCompartidas(const QByteArray &xml) {
    QStringList out;
    if (xml.isEmpty()) return out;
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"si") {
            comprobarCeldas(out.size() + 1);
            out.append(textoEnriquecido(x));
        }
    }
    if (x.hasError()) throw ErrorLecturaXlsx();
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
std::vector<FormatoNumero> leerEstilos(const QByteArray &xml) {
    QHash<int, FormatoNumero> propios;
    std::vector<FormatoNumero> out;
    QXmlStreamReader x(xml);
    bool enXfs = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == u"numFmt") {
                const QString codigo = atributo(x, u"formatCode");
                if (codigo.size() > kLimitesXlsx.largoFormato)
                    fueraDeLimites(QStringLiteral("tiene un formato de número de más de %1 "
                                                  "caracteres")
                                       .arg(miles(kLimitesXlsx.largoFormato)));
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

QString textoNumero(const QString &v, FormatoNumero formato, bool fecha1904) {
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
};

QString valorCelda(const QString &tipo, const QString &v, const QString &enLinea, int estilo,
                   const ContextoHoja &c, bool &numero) {
    numero = false;
    if (tipo == u"s") {
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok && i >= 0 && i < c.compartidas.size() ? c.compartidas.at(i) : QString();
    }
    if (tipo == u"inlineStr") return enLinea;
    if (tipo == u"b") return v == u"1" ? QStringLiteral("true") : QStringLiteral("false");
    if (tipo == u"str" || tipo == u"e" || tipo == u"d") return v;
    const FormatoNumero formato =
        estilo >= 0 && estilo < int(c.estilos.size()) ? c.estilos[size_t(estilo)] : FormatoNumero{};
    numero = formato.clase == ClaseFormato::general && !v.isEmpty();
    return v.isEmpty() ? QString() : textoNumero(v, formato, c.fecha1904);
}

// Reads one <c> element (the reader stands on its start) into the sheet.
void leerCelda(QXmlStreamReader &x, int filaActual, int &columnaSiguiente, HojaXlsx &hoja,
               const ContextoHoja &c) {
    int fila = filaActual, columna = columnaSiguiente;
    const QString ref = atributo(x, u"r");
    if (!ref.isEmpty() && !leerReferencia(ref, fila, columna)) fila = -1;
    const QString tipo = atributo(x, u"t");
    bool okEstilo = false;
    int estilo = atributo(x, u"s").toInt(&okEstilo);
    if (!okEstilo) estilo = -1;
    QString v, enLinea;
    bool conValor = false, formula = false;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::EndElement && x.name() == u"c") break;
        if (t != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"v") {
            v = x.readElementText();
            comprobarTexto(v.size());
            conValor = true;
        } else if (x.name() == u"is") {
            enLinea = textoEnriquecido(x);
        } else if (x.name() == u"f") {
            formula = true;
        }
    }
    columnaSiguiente = columna + 1;
    if (fila < 0 || columna >= kMaxColumnasXlsx) return;
    // A formula whose result was not stored (an empty one only counts for a text result).
    if (formula && (!conValor || (v.isEmpty() && tipo != u"str"))) {
        hoja.marcarSinValor(fila, columna);
        return;
    }
    bool numero = false;
    const QString texto = valorCelda(tipo, v, enLinea, estilo, c, numero).trimmed();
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

[[noreturn]] void demasiadasCombinadas() {
    fueraDeLimites(
        QStringLiteral("tiene más celdas combinadas de las que se pueden leer "
                       "(%1 rangos o %2 celdas como máximo)")
            .arg(miles(kLimitesXlsx.rangosCombinados), miles(kLimitesXlsx.celdasCombinadas)));
}

// The merged ranges limited to the cells the sheet holds; refused past the bounds, before
// any is filled.
std::vector<RangoCombinado> rangosDentro(const HojaXlsx &hoja, const QStringList &rangos) {
    if (rangos.size() > kLimitesXlsx.rangosCombinados) demasiadasCombinadas();
    std::vector<RangoCombinado> out;
    qint64 celdas = 0;
    for (const QString &r : rangos) {
        RangoCombinado g;
        if (!leerRango(r, g.f0, g.c0, g.f1, g.c1)) continue;
        g.f1 = std::min(g.f1, hoja.filas() - 1);
        g.c1 = std::min(g.c1, hoja.columnas() - 1);
        if (g.f1 < g.f0 || g.c1 < g.c0) continue;
        celdas += qint64(g.f1 - g.f0 + 1) * qint64(g.c1 - g.c0 + 1);
        if (celdas > kLimitesXlsx.celdasCombinadas) demasiadasCombinadas();
        out.push_back(g);
    }
    return out;
}

// Every cell of each merged range takes its first cell's value, as the sheet shows it.
// Ranges are limited to the cells the sheet holds.
void rellenarCombinadas(HojaXlsx &hoja, const QStringList &rangos) {
    for (const RangoCombinado &g : rangosDentro(hoja, rangos)) {
        const int f0 = g.f0, c0 = g.c0, f1 = g.f1, c1 = g.c1;
        const QString texto = hoja.celda(f0, c0);
        const bool numero = hoja.esNumero(f0, c0);
        const bool sinValor = hoja.sinValorCalculado(f0, c0);
        for (int f = f0; f <= f1; ++f)
            for (int c = c0; c <= c1; ++c) {
                if (f == f0 && c == c0) continue;
                if (sinValor)
                    hoja.marcarSinValor(f, c);
                else
                    hoja.poner(f, c, texto, numero);
            }
    }
}

void leerDatosHoja(const QByteArray &xml, HojaXlsx &hoja, const ContextoHoja &c,
                   const std::function<void(double)> &progreso) {
    QXmlStreamReader x(xml);
    int fila = -1, columna = 0, leidas = 0;
    qint64 celdas = 0;
    QStringList combinadas;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"row") {
            bool ok = false;
            const int r = atributo(x, u"r").toInt(&ok);
            fila = ok && r >= 1 && r <= kMaxFilasXlsx ? r - 1 : fila + 1;
            columna = 0;
            if (progreso && ++leidas % 500 == 0 && !xml.isEmpty())
                progreso(double(x.characterOffset()) / double(xml.size()));
        } else if (x.name() == u"c") {
            comprobarCeldas(++celdas);
            leerCelda(x, std::max(fila, 0), columna, hoja, c);
        } else if (x.name() == u"mergeCell") {
            if (combinadas.size() >= kLimitesXlsx.rangosCombinados) demasiadasCombinadas();
            combinadas << atributo(x, u"ref");
        }
    }
    if (x.hasError()) throw ErrorLecturaXlsx();
    rellenarCombinadas(hoja, combinadas);
}

}  // namespace

HojaXlsx leerPrimeraHoja(const QByteArray &xlsx, const std::function<void(double)> &progreso) {
    QByteArray copia = xlsx;
    QBuffer buffer(&copia);
    if (!buffer.open(QIODevice::ReadOnly)) throw ErrorLecturaXlsx();
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) throw ErrorLecturaXlsx();
    const QString ruta = rutaLibro(leerParte(zip, QStringLiteral("_rels/.rels"), false));
    const qsizetype barra = ruta.lastIndexOf(QLatin1Char('/'));
    const QString carpeta = barra < 0 ? QString() : ruta.left(barra);
    const QString relsLibro = (barra < 0 ? QString() : carpeta + QLatin1Char('/')) +
                              QStringLiteral("_rels/") + ruta.mid(barra + 1) +
                              QStringLiteral(".rels");
    const LibroXml libro = leerLibro(leerParte(zip, ruta, true));
    const PartesLibro partes =
        leerRelaciones(leerParte(zip, relsLibro, false), carpeta, libro.hojaId);
    const QStringList compartidas = leerCompartidas(leerParte(zip, partes.compartidas, false));
    const std::vector<FormatoNumero> estilos = leerEstilos(leerParte(zip, partes.estilos, false));
    const QByteArray datos = leerParte(zip, partes.hoja, true);
    zip.close();
    HojaXlsx hoja;
    hoja.nombre = libro.hojaNombre;
    leerDatosHoja(datos, hoja, ContextoHoja{compartidas, estilos, libro.fecha1904}, progreso);
    if (progreso) progreso(1.0);
    return hoja;
}

}  // namespace qx
