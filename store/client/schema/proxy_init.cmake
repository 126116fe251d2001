# Adjusts the initialisation of a generated proxy:
# - Every proxy speaks with the client's own namespace table (RKWSNamespaces.cpp), which a new
#   context already holds; a proxy made from an existing context keeps that context's table. The
#   schema compiler gives each proxy a table of its own in another order, which is dropped here.
# - A proxy made from an existing context runs its initialiser with that context's modes like the
#   other constructors, so that its endpoint starts null instead of undefined.
#   cmake -DFILE=<generated soap<Name>Proxy.cpp> -P proxy_init.cmake
file(READ ${FILE} text)
string(REGEX REPLACE
  "static const struct Namespace namespaces\\[\\] = {[^;]*};[ \t\r\n]*soap_set_namespaces\\(this, namespaces\\);"
  "if (!this->namespaces)\n\t\tsoap_set_namespaces(this, ::namespaces);" out "${text}")
string(REGEX REPLACE
  "([A-Za-z0-9]+)::([A-Za-z0-9]+)\\(const struct soap &_soap\\) : soap\\(_soap\\)[ \t\r\n]*{ }"
  "\\1::\\2(const struct soap &_soap) : soap(_soap)\n{\t\\1_init(_soap.imode, _soap.omode);\n}" out "${out}")
string(REGEX REPLACE
  "([A-Za-z0-9]+)::([A-Za-z0-9]+)\\(const struct soap &_soap, const char \\*soap_endpoint_url\\) : soap\\(_soap\\)[ \t\r\n]*{"
  "\\1::\\2(const struct soap &_soap, const char *soap_endpoint_url) : soap(_soap)\n{\t\\1_init(_soap.imode, _soap.omode);" out "${out}")
string(FIND "${out}" "soap_set_namespaces(this, ::namespaces)" namespaces_done)
string(REGEX MATCHALL "_init\\(_soap\\.imode, _soap\\.omode\\)" copies_done "${out}")
list(LENGTH copies_done copies)
if(namespaces_done EQUAL -1 OR NOT copies EQUAL 2)
  message(FATAL_ERROR "${FILE}: the proxy's initialisation was not found")
endif()
file(WRITE ${FILE} "${out}")
