/* What C headers such as glib's define, for hosts built where glib is not installed. */
#ifndef FALSE
#define FALSE (0)
#endif
#ifndef TRUE
#define TRUE (!FALSE)
#endif
