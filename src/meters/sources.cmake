# The meter list and the meter search (see README.md in this folder).
list(APPEND MV3CORE_SOURCES
)
list(APPEND MV3UI_SOURCES
)
