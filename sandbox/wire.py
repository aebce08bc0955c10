"""XML-RPC documents as the provider writes and reads them.

Answers are written in the compact form: the XML declaration, then every tag
directly after the previous one, every value inside a type element, text in
Windows-1252 with characters outside that code page as numeric references.
Carriage returns in text are written as "&#13;" so that a document never holds
a CR LF pair (clients split the HTTP answer at its last CR LF).
"""

import base64
import re
import xml.etree.ElementTree as ET


class I4(int):
    """An integer written as <i4> instead of <int>."""


class Base64Text(bytes):
    """Bytes written as a <base64> value, Base64 wrapped at 76 characters with LF."""


_SPECIAL = re.compile("[&<>\r]")


def _escape(text):
    if not _SPECIAL.search(text):
        return text
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace("\r", "&#13;"))


def _struct(v, out):
    out.append("<struct>")
    for name, item in v.items():
        out.append("<member><name>" + _escape(str(name)) + "</name>")
        _value(item, out)
        out.append("</member>")
    out.append("</struct>")


def _value(v, out):
    # Plain strings and structs first: a reseller's lists are thousands of them.
    kind = type(v)
    if kind is str:
        out.append("<value><string>" + _escape(v) + "</string></value>")
        return
    if kind is dict:
        out.append("<value>")
        _struct(v, out)
        out.append("</value>")
        return
    out.append("<value>")
    if isinstance(v, bool):
        out.append("<boolean>%d</boolean>" % (1 if v else 0))
    elif isinstance(v, I4):
        out.append("<i4>%d</i4>" % v)
    elif isinstance(v, int):
        out.append("<int>%d</int>" % v)
    elif isinstance(v, float):
        out.append("<double>%r</double>" % v)
    elif isinstance(v, Base64Text):
        encoded = base64.b64encode(bytes(v)).decode("ascii")
        lines = [encoded[i:i + 76] for i in range(0, len(encoded), 76)]
        out.append("<base64>" + "\n".join(lines) + "</base64>")
    elif isinstance(v, dict):
        _struct(v, out)
    elif isinstance(v, (list, tuple)):
        out.append("<array><data>")
        for item in v:
            _value(item, out)
        out.append("</data></array>")
    else:
        out.append("<string>" + _escape(str(v)) + "</string>")
    out.append("</value>")


def _encode(text):
    return text.encode("cp1252", errors="xmlcharrefreplace")


def response(struct):
    """A successful answer whose single parameter is the given struct (a dict)."""
    out = ['<?xml version="1.0"?><methodResponse><params><param>']
    _value(struct, out)
    out.append("</param></params></methodResponse>")
    return _encode("".join(out))


def fault(code, text):
    """A fault answer: faultCode as <int>, faultString as <string>."""
    out = ['<?xml version="1.0"?><methodResponse><fault>']
    _value({"faultCode": int(code), "faultString": str(text)}, out)
    out.append("</fault></methodResponse>")
    return _encode("".join(out))


class RequestError(Exception):
    """The request body is not an XML-RPC method call."""


def _parse_value(elem):
    children = list(elem)
    if not children:
        return elem.text or ""
    typed = children[0]
    tag = typed.tag
    text = typed.text or ""
    if tag == "string":
        return text
    if tag in ("int", "i4", "i8"):
        return text.strip()
    if tag == "boolean":
        return text.strip()
    if tag == "double":
        return text.strip()
    if tag == "base64":
        return text.strip()
    if tag == "struct":
        return parse_struct(typed)
    if tag == "array":
        data = typed.find("data")
        return [_parse_value(v) for v in (data if data is not None else []) if v.tag == "value"]
    return text


def parse_struct(elem):
    """Members of a <struct> element as a list of (name, value) pairs, in document order."""
    members = []
    for member in elem.findall("member"):
        name_elem = member.find("name")
        value_elem = member.find("value")
        name = (name_elem.text or "") if name_elem is not None else ""
        value = _parse_value(value_elem) if value_elem is not None else ""
        members.append((name, value))
    return members


def parse_call(body):
    """Reads a method call. Gives (method name, members of the first struct parameter).

    The body is UTF-8 as clients send it; bytes that are not valid UTF-8 are
    taken as Windows-1252 so that a client sending its single-byte code page
    is still understood. A call without a struct parameter gives no members.
    Carriage returns inside the document are kept in the values (an XML parser
    would turn CR LF into LF), so that a value is seen exactly as it was sent.
    """
    start = body.find(b"<methodCall")
    end = body.rfind(b"</methodCall>")
    if 0 <= start < end:
        body = body[:start] + body[start:end].replace(b"\r", b"&#13;") + body[end:]
    try:
        root = ET.fromstring(body)
    except ET.ParseError:
        try:
            text = body.decode("cp1252", errors="replace")
            text = text.replace('<?xml version="1.0"?>', "", 1)
            root = ET.fromstring(text)
        except ET.ParseError as err:
            raise RequestError("parse error: %s" % err) from None
    if root.tag != "methodCall":
        raise RequestError("not a method call")
    name_elem = root.find("methodName")
    if name_elem is None or not (name_elem.text or "").strip():
        raise RequestError("method name missing")
    members = []
    params = root.find("params")
    if params is not None:
        for param in params.findall("param"):
            value = param.find("value")
            if value is None:
                continue
            inner = list(value)
            if inner and inner[0].tag == "struct":
                members = parse_struct(inner[0])
                break
    return name_elem.text.strip(), members
