# Every proxy speaks with the client's own namespace table (RKWSNamespaces.cpp), which a new
# context already holds; a proxy made from an existing context keeps that context's table. The
# schema compiler gives each proxy a table of its own in another order, which is dropped here.
#   cmake -DFILE=<generated soap<Name>Proxy.cpp> -P proxy_namespaces.cmake
file(READ ${FILE} text)
string(REGEX REPLACE
  "static const struct Namespace namespaces\\[\\] = {[^;]*};[ \t\r\n]*soap_set_namespaces\\(this, namespaces\\);"
  "if (!this->namespaces)\n\t\tsoap_set_namespaces(this, ::namespaces);" out "${text}")
if(out STREQUAL text)
  message(FATAL_ERROR "${FILE}: the proxy's namespace table was not found")
endif()
file(WRITE ${FILE} "${out}")
