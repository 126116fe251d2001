/* A library that is only there to be loaded: it answers which stand-in it is. */
#define LINKONLY_TEXT(name) #name
#define LINKONLY_STRING(name) LINKONLY_TEXT(name)

const char* linkonly_stand_in(void);

const char* linkonly_stand_in(void)
{
    return LINKONLY_STRING(LINKONLY_NAME);
}
