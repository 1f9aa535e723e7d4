#pragma once
// A pull reader of plain XML, as spreadsheets write their large parts: UTF-8, elements,
// attributes, text with the predefined entities and character references, namespace
// prefixes. It gives the elements, attributes and text QXmlStreamReader gives for such a
// document, many times faster, and it reads nothing else: a document type, a comment, a CDATA
// section, a processing instruction, a carriage return, a control character, another encoding or
// anything not well formed stops it with an error (hasError()), and the caller reads the
// part again with QXmlStreamReader, which then reads it or refuses it as it always has.
// So whatever this reader accepts reads exactly as QXmlStreamReader reads it.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>

#include <vector>

namespace qx {

class LectorXmlSimple {
public:
    using TokenType = QXmlStreamReader::TokenType;

    explicit LectorXmlSimple(const QByteArray &xml);

    TokenType readNext();
    bool atEnd() const { return fin_; }
    bool hasError() const { return error_; }
    // Stops the reading with an error, as QXmlStreamReader::raiseError does.
    void raiseError();
    // Bytes read so far.
    qint64 characterOffset() const { return qint64(p_ - inicio_); }

    // The local name of the element the reader stands on (start or end).
    QStringView name() const { return nombre_; }
    // The text of a Characters token.
    QStringView text() const { return texto_; }
    // The value of the element's attribute of local name `nombre` (the first one), valid
    // until the next token; empty when it has none.
    QStringView valorAtributo(QStringView nombre) const;
    // As QXmlStreamReader::readElementText(IncludeChildElements).
    QString readElementText();

private:
    struct Atributo {
        QString nombre;  // local
        QString valor;
        QByteArrayView prefijo;
        QByteArrayView cualificado;
    };
    struct Prefijo {
        QByteArrayView nombre;
        int nivel;
    };

    TokenType fallo();
    TokenType inicio();
    TokenType etiqueta();
    TokenType cierre();
    TokenType caracteres();
    bool leerNombre(QByteArrayView &cualificado, QByteArrayView &prefijo, QByteArrayView &local);
    bool leerAtributo();
    bool declarado(QByteArrayView prefijo) const;
    bool leerTexto(const char *hasta, QString &destino, bool enAtributo);
    void saltarBlancos();
    void ponerNombre(QByteArrayView local);

    const char *inicio_;
    const char *p_;
    const char *fin_p_;
    bool empezado_ = false;
    bool fin_ = false;
    bool error_ = false;
    bool raizVista_ = false;
    bool cierrePendiente_ = false;
    TokenType token_ = QXmlStreamReader::NoToken;
    QString nombre_;
    QString texto_;
    std::vector<QByteArrayView> abiertos_;  // qualified names of the open elements
    std::vector<Prefijo> prefijos_;
    std::vector<Atributo> atributos_;
    int numAtributos_ = 0;
};

}  // namespace qx
