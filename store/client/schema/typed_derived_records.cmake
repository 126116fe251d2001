# Derived records of the store's schema are written with an xsi:type attribute naming their own
# type, whether or not they stand where their base type is expected (the services and the response
# cache rely on it). The schema compiler writes that attribute only where a derived record stands
# in for its base, so the generated writers of derived types are given their type name outright.
#   cmake -DFILE=<generated soapC.cpp> -P typed_derived_records.cmake
file(READ ${FILE} text)
string(REGEX REPLACE "type \\? type : (\"RK1:[A-Za-z0-9_]+\")" "\\1" text "${text}")
file(WRITE ${FILE} "${text}")
