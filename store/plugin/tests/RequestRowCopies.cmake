# Writes two copies of the request rows' source for the test of the build's row checks: AS_WRITTEN
# as it is, and OVERFULL with one more integer setting read by "init", after "EnvNum" (a row that
# reads more integer properties than the request record holds). Where the source has no "EnvNum"
# setting to add one after, OVERFULL stops its compilation with a note of that instead.
#   cmake -DSOURCE=... -DAS_WRITTEN=... -DOVERFULL=... -P RequestRowCopies.cmake
file(READ "${SOURCE}" rows)
set(anchor "{\"EnvNum\", kInt},")
string(FIND "${rows}" "${anchor}" at)
if(at EQUAL -1)
  set(overfull "#error the row of init reads no \"EnvNum\" to add a setting after\n")
else()
  string(REPLACE "${anchor}" "${anchor} {\"ExtraSetting\", kInt}," overfull "${rows}")
endif()
file(WRITE "${AS_WRITTEN}" "${rows}")
file(WRITE "${OVERFULL}" "${overfull}")
