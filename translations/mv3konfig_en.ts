<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="lt_LT">
<context>
    <name>AuditLog</name>
    <message>
        <source>Įrašymų žurnalas %1: %2</source>
        <translation>Audit log %1: %2</translation>
    </message>
    <message>
        <source>tai ne failas, o aplankas ar įrenginys. Nurodykite failą (MV3_AUDIT_LOG).</source>
        <translation>this is not a file but a folder or a device. Name a file (MV3_AUDIT_LOG).</translation>
    </message>
    <message>
        <source>Žurnalas %1 nepakeistas: eilučių %2.</source>
        <translation>Log %1 is unchanged: %2 lines.</translation>
    </message>
    <message>
        <source>Pirmosios %1 eilutės įrašytos senesne programa be grandinės: jas laiduoja tik pirmoji grandinės eilutė, visas kartu, o ne kiekvieną atskirai.</source>
        <translation>The first %1 lines were written by an older program without the chain: only the first chained line vouches for them, all together, not each one.</translation>
    </message>
    <message>
        <source>Nukirstų eilučių (programa nutrūko rašydama): %1; jas laiduoja po jų einanti eilutė.</source>
        <translation>Lines cut short (a program stopped while writing): %1; the line after each vouches for it.</translation>
    </message>
    <message>
        <source>Žurnalo %1 nepavyko perskaityti: %2</source>
        <translation>Log %1 could not be read: %2</translation>
    </message>
    <message>
        <source>Žurnalas %1 pakeistas: 1 eilutė nepradeda grandinės (išbrauktos pirmosios eilutės arba pakeista 1 eilutė).</source>
        <translation>Log %1 was changed: line 1 does not start the chain (the first lines were removed, or line 1 was changed).</translation>
    </message>
    <message>
        <source>Žurnalas %1 pakeistas: %2 eilutė neatitinka %3 eilutės (pakeista %3 eilutė, išbraukta eilutė tarp jų arba pakeista %2 eilutė).</source>
        <translation>Log %1 was changed: line %2 does not match line %3 (line %3 was changed, a line between them removed, or line %2 changed).</translation>
    </message>
    <message>
        <source>Žurnalas %1 pakeistas: %2 eilutė be grandinės maišos (įrašyta ar pakeista ranka).</source>
        <translation>Log %1 was changed: line %2 has no chain hash (written or changed by hand).</translation>
    </message>
    <message>
        <source>Žurnalas %1 pakeistas: paskutinė (%2) eilutė nukirsta, be eilutės pabaigos (sutrumpinta ranka arba programa nutrūko ją rašydama).</source>
        <translation>Log %1 was changed: the last line (%2) is cut short, without its line end (shortened by hand, or a program stopped while writing it).</translation>
    </message>
</context>
<context>
    <name>BackupStore</name>
    <message>
        <source>Nepavyko sukurti atsarginių kopijų aplanko %1</source>
        <translation>Could not create the backup folder %1</translation>
    </message>
    <message>
        <source>Nepavyko sukurti aplanko %1</source>
        <translation>Could not create the folder %1</translation>
    </message>
    <message>
        <source>Per daug atsarginių kopijų tą pačią sekundę: %1</source>
        <translation>Too many backups in the same second: %1</translation>
    </message>
</context>
<context>
    <name>CommissioningReport</name>
    <message>
        <source>apklausos periodas %1 s, pauzė %2 s</source>
        <translation>poll period %1 s, pause %2 s</translation>
    </message>
    <message>
        <source>%1 bod, lyginumas %2</source>
        <translation>%1 baud, parity %2</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>skaitiklių: %1 iš %2 vietų</source>
        <translation>meters: %1 of %2 slots</translation>
    </message>
    <message>
        <source>skaitiklių: %1</source>
        <translation>meters: %1</translation>
    </message>
    <message>
        <source>%1 d.</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>Data ir laikas</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Technikas</source>
        <translation>Technician</translation>
    </message>
    <message>
        <source>nenurodytas</source>
        <translation>not given</translation>
    </message>
    <message>
        <source>Pastaba</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>Keitiklis</source>
        <translation>Converter</translation>
    </message>
    <message>
        <source>Ryšys</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Gamyklinis numeris</source>
        <translation>Factory number</translation>
    </message>
    <message>
        <source>Programinė įranga</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>rodo ne datą</source>
        <translation>shows no date</translation>
    </message>
    <message>
        <source>nežinomas</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Keitiklio laikrodis</source>
        <translation>Converter clock</translation>
    </message>
    <message>
        <source>Kompiuterio laikas</source>
        <translation>Computer time</translation>
    </message>
    <message>
        <source>Laikrodžio skirtumas</source>
        <translation>Clock offset</translation>
    </message>
    <message>
        <source>Nustatymai</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Grupė</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Keitiklyje</source>
        <translation>In the converter</translation>
    </message>
    <message>
        <source>Keitiklis laiko tai, kas profilyje „%1“.</source>
        <translation>The converter holds what the profile “%1” holds.</translation>
    </message>
    <message>
        <source>Skirtumai nuo profilio „%1“</source>
        <translation>Differences from the profile “%1”</translation>
    </message>
    <message>
        <source>Reikšmė</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Profilyje</source>
        <translation>In the profile</translation>
    </message>
    <message>
        <source>pasenę</source>
        <translation>stale</translation>
    </message>
    <message>
        <source>%1, pasenę</source>
        <translation>%1, stale</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas</source>
        <translation>Meter list</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas: %1.</source>
        <translation>Meter list: %1.</translation>
    </message>
    <message>
        <source>Sąraše skaitiklių nėra.</source>
        <translation>The list holds no meters.</translation>
    </message>
    <message>
        <source>Rodmenų amžius skaičiuojamas pagal keitiklio laikrodį.</source>
        <translation>The readings&apos; ages are counted on the converter&apos;s clock.</translation>
    </message>
    <message>
        <source>Keitiklio laikrodis nenuskaitytas, todėl rodmenų amžius nežinomas.</source>
        <translation>The converter&apos;s clock was not read, so the readings&apos; ages are unknown.</translation>
    </message>
    <message>
        <source>„%1“: keitiklis skaitiklio dar nenuskaitė arba programa jo reikšmių iš keitiklio negavo.</source>
        <translation>“%1”: the converter has not read the meter yet, or the program did not get its values from the converter.</translation>
    </message>
    <message>
        <source>Amžius</source>
        <translation>Age</translation>
    </message>
    <message>
        <source>Esamos reikšmės</source>
        <translation>Current values</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas nenuskaitytas, todėl ir jų reikšmės: %1.</source>
        <translation>The meter list was not read, and so their values: %1.</translation>
    </message>
    <message>
        <source>M-Bus ryšio su skaitikliais statistika</source>
        <translation>M-Bus link statistics</translation>
    </message>
    <message>
        <source>Keitiklio M-Bus skaitikliai: %1.</source>
        <translation>The converter&apos;s M-Bus counters: %1.</translation>
    </message>
    <message>
        <source>Priimta teisingai</source>
        <translation>Received correctly</translation>
    </message>
    <message>
        <source>Priimta su klaidomis</source>
        <translation>Received with errors</translation>
    </message>
    <message>
        <source>Negauta atsakymų</source>
        <translation>Answers missing</translation>
    </message>
    <message>
        <source>keitiklis dar neapklausė skaitiklių</source>
        <translation>the converter has not polled its meters yet</translation>
    </message>
    <message>
        <source>visi atsakymai gauti be klaidų</source>
        <translation>every answer received without errors</translation>
    </message>
    <message>
        <source>be klaidų gauta %1 apklausų; su klaidomis %2, be atsakymo %3</source>
        <translation>%1 of the polls answered without errors; with errors %2, unanswered %3</translation>
    </message>
    <message>
        <source>Būklė</source>
        <translation>Health</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės</source>
        <translation>Watch rules</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklių perskaityti nepavyko: %1</source>
        <translation>The watch rules could not be read: %1</translation>
    </message>
    <message>
        <source>Šiam keitikliui stebėjimo taisyklių nėra.</source>
        <translation>This converter has no watch rules.</translation>
    </message>
    <message>
        <source>Taisyklė</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>Skaitikliai</source>
        <translation>Meters</translation>
    </message>
    <message>
        <source>Būsena</source>
        <translation>State</translation>
    </message>
    <message>
        <source>pažeista: %1</source>
        <translation>broken: %1</translation>
    </message>
    <message>
        <source>laikomasi</source>
        <translation>kept</translation>
    </message>
    <message>
        <source>nežinoma: reikšmės nenuskaitytos</source>
        <translation>unknown: the values were not read</translation>
    </message>
    <message>
        <source>visi</source>
        <translation>all</translation>
    </message>
    <message>
        <source>%1… (iš viso %2 ženklų)</source>
        <translation>%1… (%2 characters in all)</translation>
    </message>
    <message>
        <source>patvirtinta</source>
        <translation>confirmed</translation>
    </message>
    <message>
        <source>perskaityta kita reikšmė</source>
        <translation>another value read back</translation>
    </message>
    <message>
        <source>atmesta</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>neatsakyta</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>nepatikrinta</source>
        <translation>unconfirmed</translation>
    </message>
    <message>
        <source>Šiandienos įrašymai į keitiklį</source>
        <translation>Writes to the converter today</translation>
    </message>
    <message>
        <source>Įrašymų žurnalo perskaityti nepavyko: %1</source>
        <translation>The audit log could not be read: %1</translation>
    </message>
    <message>
        <source>Keitiklio gamyklinis numeris nenuskaitytas, todėl jo įrašymų žurnale rasti negalima.</source>
        <translation>The converter&apos;s factory number was not read, so its writes cannot be found in the log.</translation>
    </message>
    <message>
        <source>Laikas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Naudotojas</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Buvo</source>
        <translation>Was</translation>
    </message>
    <message>
        <source>Įrašyta</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>Rezultatas</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>Šiandien į šį keitiklį nieko nerašyta.</source>
        <translation>Nothing was written to this converter today.</translation>
    </message>
    <message>
        <source>nenuskaityta</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>ataskaita</source>
        <translation>report</translation>
    </message>
    <message>
        <source>keitiklis</source>
        <translation>converter</translation>
    </message>
    <message>
        <source>Keitiklio paleidimo ataskaita</source>
        <translation>Converter commissioning report</translation>
    </message>
    <message>
        <source>%1, ataskaita sudaryta %2</source>
        <translation>%1, report made %2</translation>
    </message>
    <message>
        <source>Keitiklių paleidimo ataskaitų suvestinė</source>
        <translation>Commissioning reports: fleet summary</translation>
    </message>
    <message>
        <source>Keitikliai</source>
        <translation>Converters</translation>
    </message>
    <message>
        <source>Pavadinimas</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Ataskaita</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>nesudaryta</source>
        <translation>not made</translation>
    </message>
    <message>
        <source>Keitiklių sąraše</source>
        <translation>Converters in the inventory</translation>
    </message>
    <message>
        <source>Ataskaitų sudaryta</source>
        <translation>Reports made</translation>
    </message>
    <message>
        <source>%1, suvestinė sudaryta %2</source>
        <translation>%1, summary made %2</translation>
    </message>
    <message>
        <source>Parašai</source>
        <translation>Signatures</translation>
    </message>
    <message>
        <source>Perdavė (technikas)</source>
        <translation>Handed over (technician)</translation>
    </message>
    <message>
        <source>Priėmė</source>
        <translation>Received by</translation>
    </message>
    <message>
        <source>Vardas, pavardė: %1</source>
        <translation>Name: %1</translation>
    </message>
    <message>
        <source>Parašas: %1</source>
        <translation>Signature: %1</translation>
    </message>
    <message>
        <source>Data: %1</source>
        <translation>Date: %1</translation>
    </message>
    <message>
        <source>%1 psl. iš %2</source>
        <translation>page %1 of %2</translation>
    </message>
    <message>
        <source>ataskaitos puslapių nupiešti nepavyko</source>
        <translation>the report&apos;s pages could not be drawn</translation>
    </message>
</context>
<context>
    <name>CommissioningReportDialog</name>
    <message>
        <source>Paleidimo ataskaita</source>
        <translation>Commissioning report</translation>
    </message>
    <message>
        <source>Ataskaitoje – tai, ką programa perskaitė iš keitiklio: nustatymai, skaitiklių sąrašas, esamos reikšmės, M-Bus statistika ir laikrodis, taip pat stebėjimo taisyklės ir šiandienos įrašymai į keitiklį iš žurnalo.</source>
        <translation>The report holds what the program read from the converter: the settings, the meter list, the current values, the M-Bus statistics and the clock, with the watch rules and today&apos;s writes to the converter from the audit log.</translation>
    </message>
    <message>
        <source>vardas ir pavardė</source>
        <translation>first and last name</translation>
    </message>
    <message>
        <source>&amp;Technikas:</source>
        <translation>&amp;Technician:</translation>
    </message>
    <message>
        <source>&amp;Pastaba:</source>
        <translation>&amp;Note:</translation>
    </message>
    <message>
        <source>nebūtina: profilio failas, su kuriuo palyginti nustatymus</source>
        <translation>optional: a profile file to compare the settings with</translation>
    </message>
    <message>
        <source>Pasirinkti profilio failą</source>
        <translation>Choose a profile file</translation>
    </message>
    <message>
        <source>P&amp;rofilis:</source>
        <translation>P&amp;rofile:</translation>
    </message>
    <message>
        <source>&amp;Išsaugoti PDF…</source>
        <translation>&amp;Save PDF…</translation>
    </message>
    <message>
        <source>P&amp;eržiūra…</source>
        <translation>Pr&amp;eview…</translation>
    </message>
    <message>
        <source>&amp;Spausdinti…</source>
        <translation>&amp;Print…</translation>
    </message>
    <message>
        <source>Profilis palyginimui</source>
        <translation>Profile to compare with</translation>
    </message>
    <message>
        <source>Keitiklio profilis (*.json);;Visi failai (*)</source>
        <translation>Converter profile (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>Išsaugoti ataskaitą</source>
        <translation>Save the report</translation>
    </message>
    <message>
        <source>PDF dokumentas (*.pdf)</source>
        <translation>PDF document (*.pdf)</translation>
    </message>
    <message>
        <source>Spausdinti ataskaitą</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Ataskaitos peržiūra</source>
        <translation>Report preview</translation>
    </message>
</context>
<context>
    <name>ConnectionControl</name>
    <message>
        <source>Jungtis atmesta: adresu %1 niekas nelaukia ryšio. Patikrinkite IP adresą ir ar keitiklio Modbus TCP prievadas yra %2.</source>
        <translation>Connection refused: nothing is listening at %1. Check the IP address and that the converter&apos;s Modbus TCP port is %2.</translation>
    </message>
    <message>
        <source>Adresas %1 neatsako (baigėsi laukimo laikas). Patikrinkite, ar keitiklis įjungtas, prijungtas prie tinklo ir ar IP adresas teisingas.</source>
        <translation>Address %1 does not answer (timed out). Check that the converter is switched on and connected to the network, and that the IP address is right.</translation>
    </message>
    <message>
        <source>Mazgas %1 nepasiekiamas. Patikrinkite tinklo kabelį ir IP adresą.</source>
        <translation>Host %1 is unreachable. Check the network cable and the IP address.</translation>
    </message>
    <message>
        <source>Tinklas iki %1 nepasiekiamas. Patikrinkite kompiuterio tinklo nustatymus.</source>
        <translation>The network to %1 is unreachable. Check the computer&apos;s network settings.</translation>
    </message>
    <message>
        <source>Ryšį su %1 nutraukė kita pusė. Spauskite „Sujungti“, kad prisijungtumėte iš naujo.</source>
        <translation>The connection to %1 was closed by the other side. Press “Connect” to connect again.</translation>
    </message>
    <message>
        <source>Mazgas %1 nerastas. Įveskite keitiklio IP adresą skaičiais.</source>
        <translation>Host %1 not found. Enter the converter&apos;s IP address as numbers.</translation>
    </message>
    <message>
        <source>Patikrinkite IP adresą ir tinklo ryšį, tada spauskite „Sujungti“.</source>
        <translation>Check the IP address and the network connection, then press “Connect”.</translation>
    </message>
</context>
<context>
    <name>ConverterProfile</name>
    <message>
        <source>%1 %2 už ribų %3–%4</source>
        <translation>%1 %2 outside %3–%4</translation>
    </message>
    <message>
        <source>„%1“ turi būti objektas { … }.</source>
        <translation>“%1” must be an object { … }.</translation>
    </message>
    <message>
        <source>Trūksta „%1“.</source>
        <translation>“%1” is missing.</translation>
    </message>
    <message>
        <source>„%1“ turi būti sveikasis skaičius nuo %2 iki %3.</source>
        <translation>“%1” must be a whole number from %2 to %3.</translation>
    </message>
    <message>
        <source>„%1“ turi būti tekstas iki %2 ženklų.</source>
        <translation>“%1” must be a text of at most %2 characters.</translation>
    </message>
    <message>
        <source>„%1“ turi būti vienas iš: %2.</source>
        <translation>“%1” must be one of: %2.</translation>
    </message>
    <message>
        <source>„%1“ turi būti 8 šešioliktainiai skaitmenys (0–9, A–F), kaip lentelėje.</source>
        <translation>“%1” must be 8 hexadecimal digits (0–9, A–F), as in the table.</translation>
    </message>
    <message>
        <source>%1 (%2-asis skaitiklis)</source>
        <translation>%1 (meter no. %2)</translation>
    </message>
    <message>
        <source>Float skaičiaus išdėstymas</source>
        <translation>Float byte order</translation>
    </message>
    <message>
        <source>MV-3 ModBus adresas</source>
        <translation>MV-3 Modbus address</translation>
    </message>
    <message>
        <source>Apklausos laikai</source>
        <translation>Poll times</translation>
    </message>
    <message>
        <source>Ryšio su skaitikliais parametrai</source>
        <translation>Meter line parameters</translation>
    </message>
    <message>
        <source>MV-3 perleidimo periodas</source>
        <translation>MV-3 restart period</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas</source>
        <translation>Meter list</translation>
    </message>
    <message>
        <source>išdėstymo kodas %1 neturi pavadinimo</source>
        <translation>byte order code %1 has no name</translation>
    </message>
    <message>
        <source>adresas</source>
        <translation>address</translation>
    </message>
    <message>
        <source>apklausos periodas</source>
        <translation>poll period</translation>
    </message>
    <message>
        <source>pauzė</source>
        <translation>pause</translation>
    </message>
    <message>
        <source>greičio kodas %1 neturi reikšmės</source>
        <translation>baud rate code %1 has no meaning</translation>
    </message>
    <message>
        <source>pariteto kodas %1 neturi reikšmės</source>
        <translation>parity code %1 has no meaning</translation>
    </message>
    <message>
        <source>perleidimo periodas</source>
        <translation>restart period</translation>
    </message>
    <message numerus="yes">
        <source>%n skaitiklių, daugiau nei %1</source>
        <translation>
            <numerusform>%n meter, more than %1</numerusform>
            <numerusform>%n meters, more than %1</numerusform>
        </translation>
    </message>
    <message>
        <source>skaitiklio %1 indeksas</source>
        <translation>index of meter %1</translation>
    </message>
    <message>
        <source>kodas %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>Failas nėra UTF-8 tekstas (klaida ties %1 baitu).</source>
        <translation>The file is not UTF-8 text (error at byte %1).</translation>
    </message>
    <message>
        <source>Failas nėra teisingas JSON (klaida ties %1 baitu).</source>
        <translation>The file is not valid JSON (error at byte %1).</translation>
    </message>
    <message>
        <source>Failas nėra keitiklio profilis: jo turinys turi būti objektas { … }.</source>
        <translation>The file is not a converter profile: its content must be an object { … }.</translation>
    </message>
    <message>
        <source>Failas nėra keitiklio profilis: jame nėra „formatas“.</source>
        <translation>The file is not a converter profile: it has no “formatas”.</translation>
    </message>
    <message>
        <source>Profilio formatas %1 nežinomas: ši programa skaito tik %2 formato profilius.</source>
        <translation>Profile format %1 is unknown: this program reads only profiles of format %2.</translation>
    </message>
    <message>
        <source>„mbus_linija.greitis_bod“ turi būti vienas iš: %1.</source>
        <translation>“mbus_linija.greitis_bod” must be one of: %1.</translation>
    </message>
    <message>
        <source>„skaitikliai“ turi būti sąrašas [ … ].</source>
        <translation>“skaitikliai” must be a list [ … ].</translation>
    </message>
    <message>
        <source>Profilyje yra %1 skaitiklių, o keitiklis talpina ne daugiau kaip %2.</source>
        <translation>The profile holds %1 meters, but a converter holds no more than %2.</translation>
    </message>
    <message>
        <source>„skaitikliai[%1]“ turi būti objektas { … }.</source>
        <translation>“skaitikliai[%1]” must be an object { … }.</translation>
    </message>
    <message>
        <source>Profilyje nėra nė vienos keitiklio reikšmės.</source>
        <translation>The profile holds no value of the converter.</translation>
    </message>
    <message>
        <source>Profilio skaitiklių sąraše yra %1 skaitiklių, o šis keitiklis talpina ne daugiau kaip %2.</source>
        <translation>The profile&apos;s meter list holds %1 meters, but this converter holds no more than %2.</translation>
    </message>
    <message>
        <source>nepatikrinta</source>
        <translation>not checked</translation>
    </message>
    <message>
        <source>Apklausos periodas</source>
        <translation>Poll period</translation>
    </message>
    <message>
        <source>Pauzė iki kito skaitiklio</source>
        <translation>Pause before next meter</translation>
    </message>
    <message>
        <source>Greitis</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Paritetas</source>
        <translation>Parity</translation>
    </message>
    <message numerus="yes">
        <source>%n skaitiklių</source>
        <translation>
            <numerusform>%n meter</numerusform>
            <numerusform>%n meters</numerusform>
        </translation>
    </message>
    <message>
        <source>Skaitiklių kiekis</source>
        <translation>Number of meters</translation>
    </message>
    <message>
        <source>Skaitiklis %1: indeksas</source>
        <translation>Meter %1: index</translation>
    </message>
    <message>
        <source>Skaitiklis %1: Sk. numeris</source>
        <translation>Meter %1: serial no.</translation>
    </message>
    <message>
        <source>Skaitiklis %1: gamintojas ir tipas</source>
        <translation>Meter %1: manufacturer and type</translation>
    </message>
</context>
<context>
    <name>DeviceTime</name>
    <message>
        <source>ne data (%1)</source>
        <translation>not a date (%1)</translation>
    </message>
    <message>
        <source>ne data</source>
        <translation>not a date</translation>
    </message>
</context>
<context>
    <name>DiagnosticsView</name>
    <message>
        <source>↑ didėja</source>
        <translation>↑ rising</translation>
    </message>
    <message>
        <source>↓ mažėja</source>
        <translation>↓ falling</translation>
    </message>
    <message>
        <source>→ stabilu</source>
        <translation>→ steady</translation>
    </message>
    <message>
        <source>Dalys nuo %1</source>
        <translation>Shares since %1</translation>
    </message>
    <message>
        <source>Kopijuoti</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Kopijuoti visą iššifravimą į iškarpinę</source>
        <translation>Copy the whole decoding to the clipboard</translation>
    </message>
    <message>
        <source>Uždaryti iššifravimą</source>
        <translation>Close the decoding</translation>
    </message>
    <message>
        <source>Nuo %1 keitiklis dar neapklausė skaitiklių.</source>
        <translation>The converter has not polled its meters since %1.</translation>
    </message>
    <message>
        <source>Atsakymų su klaidomis nuo %1: %2 iš %3 apklausų.</source>
        <translation>Answers with errors since %1: %2 of %3 polls.</translation>
    </message>
    <message>
        <source>Negautų atsakymų nuo %1: %2 iš %3 apklausų.</source>
        <translation>Answers not received since %1: %2 of %3 polls.</translation>
    </message>
    <message>
        <source>Kryptis bus parodyta, kai bus apklausų ilgiau nei per minutę nuo %1.</source>
        <translation>The trend shows once polls have run for more than a minute since %1.</translation>
    </message>
    <message>
        <source>Per paskutinę minutę %1 % (%2 iš %3 apklausų), nuo %4 – %5 %.</source>
        <translation>Last minute %1 % (%2 of %3 polls), since %4 %5 %.</translation>
    </message>
    <message>
        <source>Dalys skaičiuojamos nuo %1, kai atidarytas šis puslapis: apklausų %2.</source>
        <translation>Shares are counted from %1, when this page was opened: %2 polls.</translation>
    </message>
    <message>
        <source>Eilutė %1</source>
        <translation>Line %1</translation>
    </message>
    <message>
        <source>Eilutė tuščia: pasirinkite eilutę su užfiksuotu kadru.</source>
        <translation>The line is empty: pick a line with a captured frame.</translation>
    </message>
    <message>
        <source>Eilutė neiššifruota: ji ilgesnė nei %1 simbolių, tai ne užfiksuotas kadras.</source>
        <translation>Line not decoded: it is longer than %1 characters, no captured frame.</translation>
    </message>
    <message>
        <source>Eilutė %1, užfiksuota %2</source>
        <translation>Line %1, captured %2</translation>
    </message>
    <message>
        <source>Eilutė neiššifruota: %1</source>
        <translation>Line not decoded: %1</translation>
    </message>
    <message>
        <source>Eilutės tekstas: %1</source>
        <translation>Line text: %1</translation>
    </message>
    <message>
        <source>Eilutėje nėra baitų.</source>
        <translation>The line holds no bytes.</translation>
    </message>
    <message>
        <source>Kadras eilutėje ne visas: keitiklis jo turi daugiau, nei grąžina vienas skaitymas.</source>
        <translation>The frame on this line is not whole: the converter holds more of it than one read returns.</translation>
    </message>
</context>
<context>
    <name>DraftMarks</name>
    <message>
        <source>nepasirinkta</source>
        <translation>none selected</translation>
    </message>
    <message>
        <source>Pakeista ir dar neperduota į keitiklį; buvo %1.</source>
        <translation>Changed and not yet sent to the converter; was %1.</translation>
    </message>
    <message>
        <source>Float skaičiaus išdėstymas</source>
        <translation>Float byte order</translation>
    </message>
    <message>
        <source>MV-3 ModBus adresas</source>
        <translation>MV-3 Modbus address</translation>
    </message>
    <message>
        <source>Apklausos laikai</source>
        <translation>Poll times</translation>
    </message>
    <message>
        <source>Ryšio su skaitikliais parametrai</source>
        <translation>Meter line parameters</translation>
    </message>
    <message>
        <source>MV-3 perleidimo periodas</source>
        <translation>MV-3 restart period</translation>
    </message>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>skaitiklių sąrašas</source>
        <translation>meter list</translation>
    </message>
    <message>
        <source>indeksas %1: eilutės %2</source>
        <translation>index %1: rows %2</translation>
    </message>
    <message>
        <source>ir dar pasikartojančių indeksų: %1</source>
        <translation>more repeated indexes: %1</translation>
    </message>
    <message>
        <source>Keli skaitikliai turi tą patį indeksą. Vis tiek perduoti sąrašą?</source>
        <translation>Several meters have the same index. Send the list anyway?</translation>
    </message>
    <message>
        <source>Skaitikliai su tuo pačiu indeksu keitiklyje dalijasi vienu esamų reikšmių bloku, todėl vieno jų reikšmės užrašys kito. Pasikartoja: %1.</source>
        <translation>Meters with the same index share one block of current values in the converter, so the values of one overwrite the other&apos;s. Repeated: %1.</translation>
    </message>
    <message>
        <source>Pakeista; keitiklis atmetė šios reikšmės įrašymą %1 ir laiko %2.</source>
        <translation>Changed; the converter refused writing this value at %1 and holds %2.</translation>
    </message>
    <message>
        <source>Pakeista; siųsta į keitiklį %1, bet jis neatsakė; buvo %2.</source>
        <translation>Changed; sent to the converter at %1, but it did not answer; was %2.</translation>
    </message>
    <message>
        <source>Pakeista; siųsta į keitiklį %1, bet jis laiko %2.</source>
        <translation>Changed; sent to the converter at %1, but it holds %2.</translation>
    </message>
    <message>
        <source>Pakeista; siųsta į keitiklį %1, bet nepatikrinta, ar jis ją laiko; buvo %2.</source>
        <translation>Changed; sent to the converter at %1, but not checked that it holds it; was %2.</translation>
    </message>
</context>
<context>
    <name>ExceptionText</name>
    <message>
        <source>Nežinoma klaida</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>FileAccess</name>
    <message>
        <source>Tokio failo nėra.</source>
        <translation>There is no such file.</translation>
    </message>
    <message>
        <source>Tai ne failas, o aplankas ar įrenginys.</source>
        <translation>This is not a file but a folder or a device.</translation>
    </message>
    <message>
        <source>Failas per didelis (%1 baitų): profilis ar skaitiklių sąrašas užima ne daugiau kaip %2 baitų.</source>
        <translation>The file is too large (%1 bytes): a profile or a meter list takes no more than %2 bytes.</translation>
    </message>
    <message>
        <source>Failo nepavyko atidaryti: nėra teisės jį skaityti arba jį užėmė kita programa.</source>
        <translation>The file could not be opened: no permission to read it, or another program holds it.</translation>
    </message>
    <message>
        <source>Failas per didelis: profilis ar skaitiklių sąrašas užima ne daugiau kaip %1 baitų.</source>
        <translation>The file is too large: a profile or a meter list takes no more than %1 bytes.</translation>
    </message>
    <message>
        <source>Failo nepavyko perskaityti iki galo.</source>
        <translation>The file could not be read to the end.</translation>
    </message>
    <message>
        <source>tai aplankas, ne failas. Nurodykite failo vardą.</source>
        <translation>this is a folder, not a file. Give a file name.</translation>
    </message>
    <message>
        <source>aplanko %1 nėra. Sukurkite jį arba pasirinkite kitą aplanką.</source>
        <translation>the folder %1 does not exist. Create it or choose another folder.</translation>
    </message>
    <message>
        <source>diskas prijungtas tik skaitymui. Pasirinkite kitą aplanką.</source>
        <translation>the disk is mounted read-only. Choose another folder.</translation>
    </message>
    <message>
        <source>diske nebeliko vietos. Atlaisvinkite vietos arba pasirinkite kitą diską.</source>
        <translation>the disk is full. Free some space or choose another disk.</translation>
    </message>
    <message>
        <source>nėra teisės rašyti į aplanką %1. Pasirinkite kitą aplanką.</source>
        <translation>no permission to write into the folder %1. Choose another folder.</translation>
    </message>
    <message>
        <source>sistema pranešė: „%1“. Patikrinkite, ar aplankas yra, ar į jį galima rašyti ir ar diske yra vietos.</source>
        <translation>the system said: “%1”. Check that the folder exists, that it can be written to and that the disk has space.</translation>
    </message>
    <message>
        <source>Failo nepavyko įrašyti: %1</source>
        <translation>The file could not be written: %1</translation>
    </message>
    <message>
        <source>išvesties nepavyko įrašyti: diske nebeliko vietos</source>
        <translation>the output could not be written: the disk is full</translation>
    </message>
    <message>
        <source>išvesties nepavyko įrašyti: jos skaitytojas užsidarė</source>
        <translation>the output could not be written: its reader closed</translation>
    </message>
    <message>
        <source>išvesties nepavyko įrašyti: %1</source>
        <translation>the output could not be written: %1</translation>
    </message>
</context>
<context>
    <name>FindDialog</name>
    <message>
        <source>Rasti keitiklį</source>
        <translation>Find the converter</translation>
    </message>
    <message>
        <source>%1: kiekvienas keitiklio prievado greitis su kiekvienu paritetu (8 duomenų bitai, 1 stop bitas), adresas 254, paskui – kiti nurodyti adresai.</source>
        <translation>%1: every speed the converter&apos;s port can be set to with every parity (8 data bits, 1 stop bit), address 254, then the other addresses given.</translation>
    </message>
    <message>
        <source>%1: kiekvienas nurodytas Modbus adresas (unit id) kiekviename nurodytame prievade.</source>
        <translation>%1: every Modbus address (unit id) given at every port given.</translation>
    </message>
    <message>
        <source>%1 (RTU per TCP/IP): RTU adresas 254, paskui – kiti nurodyti, kiekviename nurodytame prievade.</source>
        <translation>%1 (RTU over TCP/IP): RTU address 254, then the others given, at every port given.</translation>
    </message>
    <message>
        <source>Siunčiami tik skaitymai; kiekvienas atsakęs įrenginys patikrinamas, ar tai MV-3.</source>
        <translation>Only reads are sent; every device that answers is checked for being an MV-3.</translation>
    </message>
    <message>
        <source>pvz. 1-247</source>
        <translation>e.g. 1-247</translation>
    </message>
    <message>
        <source>&amp;Adresai (unit id):</source>
        <translation>&amp;Addresses (unit id):</translation>
    </message>
    <message>
        <source>&amp;Kiti RTU adresai:</source>
        <translation>&amp;Other RTU addresses:</translation>
    </message>
    <message>
        <source>&amp;Prievadai:</source>
        <translation>&amp;Ports:</translation>
    </message>
    <message>
        <source>Įrenginys</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Gamyklinis nr.</source>
        <translation>Factory no.</translation>
    </message>
    <message>
        <source>Versija</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Ryšys</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>&amp;Ieškoti</source>
        <translation>&amp;Search</translation>
    </message>
    <message>
        <source>&amp;Naudoti</source>
        <translation>&amp;Use</translation>
    </message>
    <message>
        <source>Atšaukti</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Adresai ir prievadai rašomi skaičiais ir intervalais, pvz. 1-247,255.</source>
        <translation>Addresses and ports are written as numbers and ranges, e.g. 1-247,255.</translation>
    </message>
    <message>
        <source>Per daug bandymų: daugiausia %1 (adresų × prievadų).</source>
        <translation>Too many tries: at most %1 (addresses × ports).</translation>
    </message>
    <message>
        <source>ne MV-3 (klaida %1)</source>
        <translation>not an MV-3 (error %1)</translation>
    </message>
    <message>
        <source>ne MV-3</source>
        <translation>not an MV-3</translation>
    </message>
    <message>
        <source>%1, adresas %2</source>
        <translation>%1, address %2</translation>
    </message>
    <message>
        <source>Paieška nutraukta: %1</source>
        <translation>Search stopped: %1</translation>
    </message>
    <message>
        <source>Paieška atšaukta; ryšys paliktas toks, koks buvo.</source>
        <translation>Search cancelled; the link is as it was.</translation>
    </message>
    <message numerus="yes">
        <source>Keitiklis nerastas: išbandyta %n ryšio nustatymų.</source>
        <translation>
            <numerusform>No converter found: %n link setting tried.</numerusform>
            <numerusform>No converter found: %n link settings tried.</numerusform>
        </translation>
    </message>
    <message>
        <source>Rasta keitiklių: %1. Pasirinkite ir spauskite „Naudoti“.</source>
        <translation>Converters found: %1. Pick one and press “Use”.</translation>
    </message>
    <message>
        <source>Išbandyta %1 iš %2; liko ne daugiau kaip %3 s</source>
        <translation>Tried %1 of %2; at most %3 s left</translation>
    </message>
</context>
<context>
    <name>FleetRunner</name>
    <message>
        <source>nepradėta</source>
        <translation>not started</translation>
    </message>
    <message>
        <source>negalima paleisti</source>
        <translation>cannot be started</translation>
    </message>
    <message>
        <source>Keitiklis</source>
        <translation>Converter</translation>
    </message>
    <message>
        <source>Gamyklinis nr.</source>
        <translation>Factory no.</translation>
    </message>
    <message>
        <source>Versija</source>
        <translation>Firmware</translation>
    </message>
    <message>
        <source>Rezultatas</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>Laikas, s</source>
        <translation>Time, s</translation>
    </message>
    <message>
        <source>baigta %1 iš %2, nepavyko %3, vyksta %4</source>
        <translation>done %1 of %2, failed %3, running %4</translation>
    </message>
    <message>
        <source>vienu metu bus jungiamasi prie %1 keitiklių, ne %2: procesas gali atidaryti tik %3 failų (ulimit -n); daugiau leidžia didesnis ulimit -n</source>
        <translation>%1 converters at once, not %2: the process may open only %3 files (ulimit -n); a higher ulimit -n allows more</translation>
    </message>
</context>
<context>
    <name>FleetTableModel</name>
    <message>
        <source>laukia eilės</source>
        <translation>waiting its turn</translation>
    </message>
    <message>
        <source>atsako</source>
        <translation>answers</translation>
    </message>
    <message>
        <source>atsako lėtai (%1 ms)</source>
        <translation>answers slowly (%1 ms)</translation>
    </message>
    <message>
        <source>neatsako</source>
        <translation>no answer</translation>
    </message>
    <message>
        <source>atsako netinkamai</source>
        <translation>answers wrongly</translation>
    </message>
    <message>
        <source>neatsako (nėra ryšio)</source>
        <translation>no answer (no connection)</translation>
    </message>
    <message>
        <source>jungiamasi</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source> · atidarytas</source>
        <translation> · open</translation>
    </message>
    <message>
        <source>dar neatsakė</source>
        <translation>not yet answered</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>
Tokia būsena nuo %1.</source>
        <translation>
In this state since %1.</translation>
    </message>
    <message>
        <source>
Atidarytas atskirame lange: sąrašas jo neklausia, kol langas atidarytas.</source>
        <translation>
Open in a window of its own: the list asks it nothing while that window is open.</translation>
    </message>
    <message>
        <source>Keitiklio laikrodis atėmus kompiuterio laikrodį, kai laikrodis paskutinį kartą nuskaitytas.</source>
        <translation>The converter&apos;s clock minus the computer&apos;s, when the clock was last read.</translation>
    </message>
    <message>
        <source>Skaitikliai, kurių rodmenų keitiklis neatnaujino ilgiau nei tris savo apklausos periodus.</source>
        <translation>Meters whose readings the converter has not renewed for more than three of its poll periods.</translation>
    </message>
    <message>
        <source>Šio keitiklio stebėjimo taisyklių, kurios dabar pažeistos, skaičius.</source>
        <translation>The number of this converter&apos;s watch rules broken now.</translation>
    </message>
    <message>
        <source>Pavadinimas</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Keitiklio pavadinimas inventoriuje</source>
        <translation>The converter&apos;s name in the inventory</translation>
    </message>
    <message>
        <source>Būsena</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Ar keitiklis atsako į užklausas</source>
        <translation>Whether the converter answers requests</translation>
    </message>
    <message>
        <source>Nuo</source>
        <translation>Since</translation>
    </message>
    <message>
        <source>Kada keitiklis pateko į šią būseną</source>
        <translation>When the converter came into this state</translation>
    </message>
    <message>
        <source>Gam. Nr.</source>
        <translation>Factory no.</translation>
    </message>
    <message>
        <source>Gamyklinis numeris</source>
        <translation>Factory number</translation>
    </message>
    <message>
        <source>Versija</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Keitiklio programinės įrangos versija</source>
        <translation>The converter&apos;s firmware version</translation>
    </message>
    <message>
        <source>Laikrodis</source>
        <translation>Clock</translation>
    </message>
    <message>
        <source>Keitiklio laikrodžio nuokrypis nuo kompiuterio laikrodžio</source>
        <translation>The converter&apos;s clock offset from the computer&apos;s clock</translation>
    </message>
    <message>
        <source>Skaitikl.</source>
        <translation>Meters</translation>
    </message>
    <message>
        <source>Skaitiklių keitiklio sąraše</source>
        <translation>Meters in the converter&apos;s list</translation>
    </message>
    <message>
        <source>Nuskait.</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Skaitiklių, kurių rodmenis keitiklis turi</source>
        <translation>Meters whose readings the converter holds</translation>
    </message>
    <message>
        <source>Pasenę</source>
        <translation>Stale</translation>
    </message>
    <message>
        <source>Skaitiklių, kurių rodmenys neatnaujinti ilgiau nei tris apklausos periodus</source>
        <translation>Meters whose readings have not been renewed for more than three poll periods</translation>
    </message>
    <message>
        <source>Taisyklės</source>
        <translation>Rules</translation>
    </message>
    <message>
        <source>Pažeistų stebėjimo taisyklių</source>
        <translation>Watch rules broken</translation>
    </message>
    <message>
        <source>Atsakė</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>Paskutinio keitiklio atsakymo laikas</source>
        <translation>The time of the converter&apos;s last answer</translation>
    </message>
    <message>
        <source>Kopija</source>
        <translation>Backup</translation>
    </message>
    <message>
        <source>Naujausia atsarginė kopija saugykloje</source>
        <translation>The newest backup in the store</translation>
    </message>
    <message>
        <source>Ryšys</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Kaip pasiekiamas keitiklis (inventoriaus ryšys ir įrenginio adresas)</source>
        <translation>How the converter is reached (the inventory&apos;s link and the device address)</translation>
    </message>
</context>
<context>
    <name>FleetWindow</name>
    <message>
        <source>%1%2 s</source>
        <translation>%1%2 s</translation>
    </message>
    <message>
        <source>%1%2 min %3 s</source>
        <translation>%1%2 min %3 s</translation>
    </message>
    <message>
        <source>%1%2 h %3 min</source>
        <translation>%1%2 h %3 min</translation>
    </message>
    <message>
        <source>%1%2 d. %3 h</source>
        <translation>%1%2 d %3 h</translation>
    </message>
    <message>
        <source>Keitiklių sąrašas</source>
        <translation>Converter list</translation>
    </message>
    <message>
        <source>Keitiklių sąrašas – %1</source>
        <translation>Converter list – %1</translation>
    </message>
    <message>
        <source>Filtruoti: pavadinimas, ryšys, numeris… (Ctrl+F)</source>
        <translation>Filter: name, link, number… (Ctrl+F)</translation>
    </message>
    <message>
        <source>Rodomos tik eilutės, kurių kuris nors langelis turi šį tekstą</source>
        <translation>Only the rows with this text in some cell are shown</translation>
    </message>
    <message>
        <source>tik problemos</source>
        <translation>problems only</translation>
    </message>
    <message>
        <source>Tik keitikliai, kurie neatsako ar atsako lėtai, su pasenusiais skaitikliais, pažeistomis taisyklėmis arba laikrodžiu, nutolusiu daugiau nei minutę</source>
        <translation>Only converters that do not answer or answer slowly, with stale meters, broken rules or a clock more than a minute off</translation>
    </message>
    <message>
        <source>Apklausos periodas, s:</source>
        <translation>Poll period, s:</translation>
    </message>
    <message>
        <source>Kas kiek sekundžių kiekvieno keitiklio laikrodis ir esamos reikšmės nuskaitomi iš naujo</source>
        <translation>How many seconds between reads of each converter&apos;s clock and current values</translation>
    </message>
    <message>
        <source>Atidaryti</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Atidaryti pažymėtą keitiklį atskirame lange (Enter arba dukart spustelėjus eilutę)</source>
        <translation>Open the selected converter in a window of its own (Enter, or a double click on the row)</translation>
    </message>
    <message>
        <source>Kopijuoti</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Kopijuoti pažymėtas eilutes (arba visas rodomas) į iškarpinę CSV pavidalu (Ctrl+C)</source>
        <translation>Copy the selected rows (or all shown) to the clipboard as CSV (Ctrl+C)</translation>
    </message>
    <message>
        <source>Eksportuoti CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>Įrašyti rodomas eilutes į CSV failą</source>
        <translation>Write the rows shown to a CSV file</translation>
    </message>
    <message>
        <source>Atsarginės kopijos…</source>
        <translation>Backups…</translation>
    </message>
    <message>
        <source>Perskaityti pažymėtų keitiklių konfigūraciją ir išsaugoti ją atsarginių kopijų saugykloje (nauja kopija – tik kai kas nors pasikeitė)</source>
        <translation>Read the selected converters&apos; configuration and keep it in a backup store (a new backup only when something changed)</translation>
    </message>
    <message>
        <source>Taikyti profilį…</source>
        <translation>Apply profile…</translation>
    </message>
    <message>
        <source>Įrašyti profilio failą į pažymėtus keitiklius: pirmiausia parodoma, kas būtų pakeista</source>
        <translation>Write a profile file to the selected converters: what would change is shown first</translation>
    </message>
    <message>
        <source>Nustatyti laikrodžius</source>
        <translation>Set clocks</translation>
    </message>
    <message>
        <source>Nustatyti pažymėtų keitiklių laikrodžius pagal kompiuterio laiką</source>
        <translation>Set the selected converters&apos; clocks to the computer&apos;s time</translation>
    </message>
    <message>
        <source>Atšaukti</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nebepradėti kitų keitiklių; pradėti baigia tai, ką daro</source>
        <translation>Start no more converters; those started finish what they do</translation>
    </message>
    <message>
        <source>Pažymėtiems:</source>
        <translation>Selected:</translation>
    </message>
    <message>
        <source>%1 – Nr. %2</source>
        <translation>%1 – no. %2</translation>
    </message>
    <message>
        <source>Pažymėtos eilutės nukopijuotos į iškarpinę</source>
        <translation>The selected rows were copied to the clipboard</translation>
    </message>
    <message>
        <source>Visos rodomos eilutės nukopijuotos į iškarpinę</source>
        <translation>All rows shown were copied to the clipboard</translation>
    </message>
    <message>
        <source>Eksportuoti keitiklių sąrašą</source>
        <translation>Export the converter list</translation>
    </message>
    <message>
        <source>CSV failas (*.csv)</source>
        <translation>CSV file (*.csv)</translation>
    </message>
    <message>
        <source>Sąrašas neįrašytas: %1</source>
        <translation>List not written: %1</translation>
    </message>
    <message>
        <source>Eilučių %1 įrašyta į %2</source>
        <translation>%1 rows written to %2</translation>
    </message>
    <message>
        <source>Keitiklių: %1, atsako: %2, neatsako: %3, su problemomis: %4</source>
        <translation>Converters: %1, answering: %2, not answering: %3, with problems: %4</translation>
    </message>
    <message>
        <source>, laukia eilės: %1</source>
        <translation>, waiting: %1</translation>
    </message>
    <message>
        <source>Pažymėkite keitiklius, kuriems tai daryti</source>
        <translation>Select the converters to do this for</translation>
    </message>
    <message>
        <source>Pažymėti keitikliai atidaryti savo languose: uždarykite juos</source>
        <translation>The selected converters are open in windows of their own: close them</translation>
    </message>
    <message>
        <source>Praleisti, nes atidaryti savo languose: %1</source>
        <translation>Left out, as they are open in windows of their own: %1</translation>
    </message>
    <message>
        <source>Atsarginių kopijų saugykla (aplankas)</source>
        <translation>Backup store (folder)</translation>
    </message>
    <message>
        <source>Nepavyko sukurti aplanko %1</source>
        <translation>Could not create the folder %1</translation>
    </message>
    <message>
        <source>Atsarginės kopijos</source>
        <translation>Backups</translation>
    </message>
    <message>
        <source>Profilis, kurį taikyti pažymėtiems keitikliams</source>
        <translation>The profile to apply to the selected converters</translation>
    </message>
    <message>
        <source>Keitiklio profilis (*.json)</source>
        <translation>Converter profile (*.json)</translation>
    </message>
    <message>
        <source>Klaida</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Profilis netinka: %1</source>
        <translation>The profile cannot be used: %1</translation>
    </message>
    <message>
        <source>Profilio palyginimas</source>
        <translation>Profile comparison</translation>
    </message>
    <message>
        <source>Taikyti profilį?</source>
        <translation>Apply the profile?</translation>
    </message>
    <message>
        <source>Keitiklis</source>
        <translation>Converter</translation>
    </message>
    <message>
        <source>Gam. Nr.</source>
        <translation>Factory no.</translation>
    </message>
    <message>
        <source>Kas būtų pakeista</source>
        <translation>What would change</translation>
    </message>
    <message>
        <source>Profilis</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Nė vieno pažymėto keitiklio nereikia keisti (arba jų nepavyko perskaityti).</source>
        <translation>None of the selected converters needs a change (or they could not be read).</translation>
    </message>
    <message numerus="yes">
        <source>Profilis %1 pakeistų %n keitiklį(-ius). Įrašyti?</source>
        <translation>
            <numerusform>Profile %1 would change %n converter. Write it?</numerusform>
            <numerusform>Profile %1 would change %n converters. Write it?</numerusform>
        </translation>
    </message>
    <message>
        <source>Profilis neįrašytas</source>
        <translation>Profile not written</translation>
    </message>
    <message>
        <source>Profilio įrašymas</source>
        <translation>Writing the profile</translation>
    </message>
    <message>
        <source>Nustatyti laikrodžius?</source>
        <translation>Set the clocks?</translation>
    </message>
    <message numerus="yes">
        <source>Nustatyti %n keitiklio(-ių) laikrodį pagal kompiuterio laiką?</source>
        <translation>
            <numerusform>Set %n converter&apos;s clock to the computer&apos;s time?</numerusform>
            <numerusform>Set %n converters&apos; clocks to the computer&apos;s time?</numerusform>
        </translation>
    </message>
    <message>
        <source>Laikrodžių nustatymas</source>
        <translation>Setting the clocks</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n keitiklis(-iai)…</source>
        <translation>
            <numerusform>%1: %n converter…</numerusform>
            <numerusform>%1: %n converters…</numerusform>
        </translation>
    </message>
    <message>
        <source>%1: atšaukiama…</source>
        <translation>%1: cancelling…</translation>
    </message>
    <message>
        <source>Rezultatas</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>Trukmė, s</source>
        <translation>Time, s</translation>
    </message>
    <message>
        <source>nepradėta (atšaukta)</source>
        <translation>not started (cancelled)</translation>
    </message>
    <message>
        <source>%1: pavyko %2 iš %3</source>
        <translation>%1: %2 of %3 succeeded</translation>
    </message>
    <message>
        <source>Palaukite, kol baigsis pradėtas veiksmas</source>
        <translation>Wait until the action under way ends</translation>
    </message>
    <message>
        <source>Liko atidaryti keitiklių langai su neperduotais pakeitimais: %1</source>
        <translation>Converter windows with unsent changes stayed open: %1</translation>
    </message>
    <message>
        <source>%1 eilutė: %2</source>
        <translation>line %1: %2</translation>
    </message>
    <message>
        <source>Faile nėra nė vieno keitiklio</source>
        <translation>The file names no converter</translation>
    </message>
    <message>
        <source>Nė viena failo eilutė netinka</source>
        <translation>No line of the file can be taken</translation>
    </message>
    <message>
        <source>Tik skaitymo režimas (%1): į keitiklius nieko nerašoma.</source>
        <translation>Read-only mode (%1): nothing is written to the converters.</translation>
    </message>
</context>
<context>
    <name>GridCaptions</name>
    <message>
        <source>Indeksas</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Sk. numeris</source>
        <translation>Serial no.</translation>
    </message>
    <message>
        <source>Gamintojas ir tipas</source>
        <translation>Manufacturer and type</translation>
    </message>
    <message>
        <source>Eil. Nr.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Nuskaitymo laikas</source>
        <translation>Read time</translation>
    </message>
    <message>
        <source>Energija 1</source>
        <translation>Energy 1</translation>
    </message>
    <message>
        <source>Energija 2</source>
        <translation>Energy 2</translation>
    </message>
    <message>
        <source>Kiekis 1</source>
        <translation>Volume 1</translation>
    </message>
    <message>
        <source>Kiekis 2</source>
        <translation>Volume 2</translation>
    </message>
    <message>
        <source>Galia 1</source>
        <translation>Power 1</translation>
    </message>
    <message>
        <source>Galia 2</source>
        <translation>Power 2</translation>
    </message>
    <message>
        <source>Srautas 1</source>
        <translation>Flow 1</translation>
    </message>
    <message>
        <source>Srautas 2</source>
        <translation>Flow 2</translation>
    </message>
    <message>
        <source>Paduod. temerat.</source>
        <translation>Supply temp.</translation>
    </message>
    <message>
        <source>Grįžtama temperat.</source>
        <translation>Return temp.</translation>
    </message>
    <message>
        <source>Laikas 1</source>
        <translation>Time 1</translation>
    </message>
    <message>
        <source>Laikas 2</source>
        <translation>Time 2</translation>
    </message>
    <message>
        <source>Gamintojas</source>
        <translation>Manufacturer</translation>
    </message>
    <message>
        <source>Versija</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Terpė</source>
        <translation>Medium</translation>
    </message>
</context>
<context>
    <name>IniFile</name>
    <message>
        <source>%1 nėra įprastas failas (tai katalogas, įrenginys ar kanalas).</source>
        <translation>%1 is not a regular file (it is a folder, a device or a pipe).</translation>
    </message>
    <message>
        <source>%1 didesnis nei 1 MB: tai ne nustatymų failas.</source>
        <translation>%1 is larger than 1 MB: this is no settings file.</translation>
    </message>
    <message>
        <source>Nepavyko perskaityti %1: %2</source>
        <translation>Could not read %1: %2</translation>
    </message>
    <message>
        <source>Nenurodytas failo vardas.</source>
        <translation>No file name given.</translation>
    </message>
    <message>
        <source>Nepavyko įrašyti %1: %2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>Nustatymų failas</source>
        <translation>The settings file</translation>
    </message>
    <message>
        <source>%1 įrašytas UTF-32 koduote: išsaugokite jį kaip UTF-8 arba UTF-16 („Unicode“).</source>
        <translation>%1 is written in UTF-32: save it as UTF-8 or UTF-16 (“Unicode”).</translation>
    </message>
    <message>
        <source>%1 atrodo kaip UTF-16 („Unicode“) tekstas, bet yra sugadintas: jo negalima perskaityti nieko neprarandant.</source>
        <translation>%1 looks like UTF-16 (“Unicode”) text but is damaged: it cannot be read without losing part of it.</translation>
    </message>
</context>
<context>
    <name>Inventory</name>
    <message>
        <source>nenurodytas arba per ilgas kompiuterio adresas</source>
        <translation>no host given, or the host is too long</translation>
    </message>
    <message>
        <source>kompiuterio adrese netinkamas simbolis „%1“</source>
        <translation>the host contains an invalid character “%1”</translation>
    </message>
    <message>
        <source>IP adresas „%1“ turi būti iš keturių skaičių</source>
        <translation>the IP address “%1” must consist of four numbers</translation>
    </message>
    <message>
        <source>IP adreso „%1“ dalis „%2“ didesnė už 255</source>
        <translation>part “%2” of the IP address “%1” is greater than 255</translation>
    </message>
    <message>
        <source>prievadas „%1“ turi būti skaičius nuo 1 iki 65535</source>
        <translation>the port “%1” must be a number from 1 to 65535</translation>
    </message>
    <message>
        <source>nenurodytas nuosekliojo prievado įrenginys</source>
        <translation>no serial port device given</translation>
    </message>
    <message>
        <source>netinkamas nuosekliojo prievado įrenginys</source>
        <translation>invalid serial port device</translation>
    </message>
    <message>
        <source>eilutėje turi būti pavadinimas, ryšys ir, jei reikia, įrenginio numeris</source>
        <translation>a line must hold a name, a link and, if needed, a unit id</translation>
    </message>
    <message>
        <source>keitiklio pavadinimas tuščias arba ilgesnis nei 100 simbolių</source>
        <translation>the converter name is empty or longer than 100 characters</translation>
    </message>
    <message>
        <source>keitiklio pavadinime yra valdymo simbolių</source>
        <translation>the converter name contains control characters</translation>
    </message>
    <message>
        <source>pavadinimas „%1“ jau yra ankstesnėje eilutėje</source>
        <translation>the name “%1” is already used on an earlier line</translation>
    </message>
    <message>
        <source>įrenginio numeris „%1“ turi būti nuo 0 iki 255</source>
        <translation>the unit id “%1” must be from 0 to 255</translation>
    </message>
    <message>
        <source>per daug keitiklių: daugiau kaip %1</source>
        <translation>too many converters: more than %1</translation>
    </message>
    <message>
        <source>pavadinimas „%1“ failo varde sutaptų su ankstesnės eilutės „%2“: pakeiskite vieną jų</source>
        <translation>the name “%1” would make the same file name as “%2” on an earlier line: change one of them</translation>
    </message>
    <message>
        <source>ryšys „%1“ turi būti tcp:ADRESAS[:PRIEVADAS], rtutcp:ADRESAS[:PRIEVADAS] arba serial:ĮRENGINYS</source>
        <translation>link “%1” must be tcp:ADDRESS[:PORT], rtutcp:ADDRESS[:PORT] or serial:DEVICE</translation>
    </message>
</context>
<context>
    <name>LinkState</name>
    <message>
        <source>ryšys uždarytas</source>
        <translation>link closed</translation>
    </message>
    <message>
        <source>prievadas neatsidaro</source>
        <translation>the port does not open</translation>
    </message>
    <message>
        <source>jungiamasi</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source>laukiama keitiklio atsakymo</source>
        <translation>waiting for the converter&apos;s answer</translation>
    </message>
    <message>
        <source>keitiklis atsako</source>
        <translation>the converter answers</translation>
    </message>
    <message>
        <source>keitiklis atsako lėtai</source>
        <translation>the converter answers slowly</translation>
    </message>
    <message>
        <source>keitiklis neatsako</source>
        <translation>the converter does not answer</translation>
    </message>
    <message>
        <source>atsakymai netinkami</source>
        <translation>the answers cannot be used</translation>
    </message>
    <message>
        <source>prievadas dingo</source>
        <translation>the port went away</translation>
    </message>
    <message>
        <source>ryšys nutrūko, jungiamasi iš naujo</source>
        <translation>the link broke, connecting again</translation>
    </message>
    <message>
        <source>prisijungti nepavyko</source>
        <translation>could not connect</translation>
    </message>
</context>
<context>
    <name>LinkTexts</name>
    <message>
        <source>ryšys atmestas</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>adresas neatsako</source>
        <translation>address does not answer</translation>
    </message>
    <message>
        <source>mazgas nepasiekiamas</source>
        <translation>host unreachable</translation>
    </message>
    <message>
        <source>tinklas nepasiekiamas</source>
        <translation>network unreachable</translation>
    </message>
    <message>
        <source>ryšį nutraukė kita pusė</source>
        <translation>closed by the other side</translation>
    </message>
    <message>
        <source>mazgas nerastas</source>
        <translation>host not found</translation>
    </message>
    <message>
        <source>tinklo klaida</source>
        <translation>network error</translation>
    </message>
    <message>
        <source>tokio prievado nėra</source>
        <translation>no such port</translation>
    </message>
    <message>
        <source>nėra teisės jį atidaryti</source>
        <translation>no permission to open it</translation>
    </message>
    <message>
        <source>jį naudoja kita programa</source>
        <translation>another program is using it</translation>
    </message>
    <message>
        <source>jo atidaryti nepavyko</source>
        <translation>it could not be opened</translation>
    </message>
    <message>
        <source>TLS ryšio užmegzti nepavyko (ar keitiklis laukia TLS ryšio šiuo prievadu?)</source>
        <translation>no TLS session could be made (does the converter expect TLS on this port?)</translation>
    </message>
    <message>
        <source>keitiklio sertifikatas nepasirašytas nurodytos CA (neteisinga CA?)</source>
        <translation>the converter&apos;s certificate is not signed by the CA given (wrong CA?)</translation>
    </message>
    <message>
        <source>keitiklio sertifikato galiojimas baigėsi arba dar neprasidėjo</source>
        <translation>the converter&apos;s certificate has expired or is not valid yet</translation>
    </message>
    <message>
        <source>keitiklis reikalauja kliento sertifikato, o jis nenurodytas</source>
        <translation>the converter requires a client certificate and none was given</translation>
    </message>
    <message>
        <source>keitiklis nepripažįsta mūsų sertifikato (kita CA?)</source>
        <translation>the converter does not accept our certificate (another CA?)</translation>
    </message>
    <message>
        <source>keitiklis atmetė mūsų sertifikatą: jo galiojimas baigėsi</source>
        <translation>the converter refused our certificate: it has expired</translation>
    </message>
    <message>
        <source>TLS failų (CA, sertifikato ar rakto) nepavyko panaudoti</source>
        <translation>the TLS files (CA, certificate or key) could not be used</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Naudoti nustatymų failą &lt;path&gt; vietoj konfig.ini šalia programos ar naudotojo nustatymų aplanke.</source>
        <translation>Use the settings file &lt;path&gt; instead of konfig.ini beside the program or in the user&apos;s settings folder.</translation>
    </message>
    <message>
        <source>Įrašyti lango PNG vaizdą į &lt;file&gt;, kai nurims pirmieji apsikeitimai su keitikliu, ir baigti darbą.</source>
        <translation>Save a PNG of the window to &lt;file&gt; once the first exchanges with the converter have settled, then exit.</translation>
    </message>
    <message>
        <source>Su --screenshot: rodomas puslapis kortelių tvarka: 0 Esamos reikšmės, 1 Konfigūravimas (numatytasis), 2 Skaitiklių paieška, 3 Diagnostika.</source>
        <translation>With --screenshot: the page to show, in tab order: 0 Current values, 1 Configuration (default), 2 Meter search, 3 Diagnostics.</translation>
    </message>
    <message>
        <source>Sąsajos kalba: lt (lietuvių) arba en (anglų). Be šios parinkties – lietuvių, jei tokia yra sistemos kalba, kitaip anglų.</source>
        <translation>The language of the interface: lt (Lithuanian) or en (English). Without this option Lithuanian when it is the system&apos;s language, English otherwise.</translation>
    </message>
    <message>
        <source>Konfigūruoja ir stebi MV-3 keitiklį per Modbus RTU arba TCP.</source>
        <translation>Configures and watches an MV-3 converter over Modbus RTU or TCP.</translation>
    </message>
    <message>
        <source>MV-3 konfigūravimas</source>
        <translation>MV-3 configuration</translation>
    </message>
    <message>
        <source>--page reikšmė gali būti nuo 0 iki 3</source>
        <translation>--page takes 0 to 3</translation>
    </message>
    <message>
        <source>Pridėti kiekvieną ryšio žurnalo eilutę (kiekvienos užklausos ir atsakymo kadrą šešioliktainiu pavidalu ir tai, kuo apsikeitimas baigėsi) į &lt;file&gt; nuo pat paleidimo.</source>
        <translation>Append every line of the traffic log (each request and reply frame in hex, and how the exchange ended) to &lt;file&gt;, from start-up on.</translation>
    </message>
    <message>
        <source>Atidaryti keitiklių sąrašą iš inventoriaus CSV failo &lt;file&gt; (to paties, kurį skaito mv3ctl): visi keitikliai vienoje lentelėje.</source>
        <translation>Open the converter list of the inventory CSV file &lt;file&gt; (the one mv3ctl reads): every converter in one table.</translation>
    </message>
    <message>
        <source>Su --inventory: atsarginių kopijų saugykla &lt;dir&gt;, kurios naujausią kiekvieno keitiklio kopiją rodo sąrašas.</source>
        <translation>With --inventory: the backup store &lt;dir&gt; whose newest backup of each converter the list shows.</translation>
    </message>
    <message>
        <source>Su --inventory: kas kiek sekundžių (10–3600, numatytasis 60) kiekvieno keitiklio laikrodis ir esamos reikšmės nuskaitomi iš naujo.</source>
        <translation>With --inventory: how many seconds (10–3600, default 60) between reads of each converter&apos;s clock and current values.</translation>
    </message>
    <message>
        <source>--period reikšmė gali būti nuo 10 iki 3600 s</source>
        <translation>--period can be from 10 to 3600 s</translation>
    </message>
    <message>
        <source>Tik skaitymo režimas: į keitiklį nieko nerašoma, rašymo mygtukai išjungti. Tą patį nustato aplinkos kintamasis MV3_READ_ONLY=1 arba sisteminio nustatymų failo [Prieiga] TikSkaityti=1; lange to išjungti negalima.</source>
        <translation>Read-only mode: nothing is written to the converter, the write buttons are disabled. The environment variable MV3_READ_ONLY=1 or [Prieiga] TikSkaityti=1 in the system-wide settings file set the same; the window cannot switch it off.</translation>
    </message>
    <message>
        <source>paleista su --read-only</source>
        <translation>started with --read-only</translation>
    </message>
</context>
<context>
    <name>MbusFrame</name>
    <message>
        <source>Ne šešioliktainis simbolis „%1“ %2 pozicijoje.</source>
        <translation>Not a hex digit “%1” at position %2.</translation>
    </message>
    <message>
        <source>„%1“: nelyginis šešioliktainių skaitmenų skaičius.</source>
        <translation>“%1”: an odd number of hex digits.</translation>
    </message>
    <message>
        <source>Per daug baitų: daugiausia %1.</source>
        <translation>Too many bytes: at most %1.</translation>
    </message>
</context>
<context>
    <name>MbusTables</name>
    <message>
        <source>energija</source>
        <translation>energy</translation>
    </message>
    <message>
        <source>tūris</source>
        <translation>volume</translation>
    </message>
    <message>
        <source>masė</source>
        <translation>mass</translation>
    </message>
    <message>
        <source>įjungimo laikas</source>
        <translation>on time</translation>
    </message>
    <message>
        <source>veikimo laikas</source>
        <translation>operating time</translation>
    </message>
    <message>
        <source>galia</source>
        <translation>power</translation>
    </message>
    <message>
        <source>tūrio debitas</source>
        <translation>volume flow</translation>
    </message>
    <message>
        <source>masės debitas</source>
        <translation>mass flow</translation>
    </message>
    <message>
        <source>tiekiamo srauto temperatūra</source>
        <translation>flow temperature</translation>
    </message>
    <message>
        <source>grąžinamo srauto temperatūra</source>
        <translation>return temperature</translation>
    </message>
    <message>
        <source>temperatūrų skirtumas</source>
        <translation>temperature difference</translation>
    </message>
    <message>
        <source>išorės temperatūra</source>
        <translation>external temperature</translation>
    </message>
    <message>
        <source>slėgis</source>
        <translation>pressure</translation>
    </message>
    <message>
        <source>data</source>
        <translation>date</translation>
    </message>
    <message>
        <source>data ir laikas</source>
        <translation>date and time</translation>
    </message>
    <message>
        <source>šilumos daliklio vienetai</source>
        <translation>heat cost allocator units</translation>
    </message>
    <message>
        <source>vidurkinimo trukmė</source>
        <translation>averaging duration</translation>
    </message>
    <message>
        <source>aktualumo trukmė</source>
        <translation>actuality duration</translation>
    </message>
    <message>
        <source>gamyklinis numeris</source>
        <translation>fabrication number</translation>
    </message>
    <message>
        <source>(išplėstinis) identifikavimo numeris</source>
        <translation>(enhanced) identification</translation>
    </message>
    <message>
        <source>magistralės adresas</source>
        <translation>bus address</translation>
    </message>
    <message>
        <source>tekstu nurodytas dydis</source>
        <translation>quantity given as text</translation>
    </message>
    <message>
        <source>bet koks dydis</source>
        <translation>any quantity</translation>
    </message>
    <message>
        <source>gamintojo nustatytas dydis</source>
        <translation>manufacturer-specific quantity</translation>
    </message>
    <message>
        <source>kreditas</source>
        <translation>credit</translation>
    </message>
    <message>
        <source>debetas</source>
        <translation>debit</translation>
    </message>
    <message>
        <source>prieigos numeris</source>
        <translation>access number</translation>
    </message>
    <message>
        <source>terpė</source>
        <translation>medium</translation>
    </message>
    <message>
        <source>gamintojas</source>
        <translation>manufacturer</translation>
    </message>
    <message>
        <source>parametrų rinkinio identifikatorius</source>
        <translation>parameter set identification</translation>
    </message>
    <message>
        <source>modelis / versija</source>
        <translation>model / version</translation>
    </message>
    <message>
        <source>aparatinės įrangos versija</source>
        <translation>hardware version</translation>
    </message>
    <message>
        <source>mikroprogramos versija</source>
        <translation>firmware version</translation>
    </message>
    <message>
        <source>programinės įrangos versija</source>
        <translation>software version</translation>
    </message>
    <message>
        <source>vartotojo vieta</source>
        <translation>customer location</translation>
    </message>
    <message>
        <source>vartotojas</source>
        <translation>customer</translation>
    </message>
    <message>
        <source>naudotojo prieigos kodas</source>
        <translation>access code user</translation>
    </message>
    <message>
        <source>operatoriaus prieigos kodas</source>
        <translation>access code operator</translation>
    </message>
    <message>
        <source>sistemos operatoriaus prieigos kodas</source>
        <translation>access code system operator</translation>
    </message>
    <message>
        <source>kūrėjo prieigos kodas</source>
        <translation>access code developer</translation>
    </message>
    <message>
        <source>slaptažodis</source>
        <translation>password</translation>
    </message>
    <message>
        <source>klaidų požymiai</source>
        <translation>error flags</translation>
    </message>
    <message>
        <source>klaidų kaukė</source>
        <translation>error mask</translation>
    </message>
    <message>
        <source>skaitmeninis išėjimas</source>
        <translation>digital output</translation>
    </message>
    <message>
        <source>skaitmeninis įėjimas</source>
        <translation>digital input</translation>
    </message>
    <message>
        <source>perdavimo sparta</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>atsako delsa</source>
        <translation>response delay time</translation>
    </message>
    <message>
        <source>pakartojimai</source>
        <translation>retries</translation>
    </message>
    <message>
        <source>pirmasis ciklinės atminties numeris</source>
        <translation>first storage number for cyclic storage</translation>
    </message>
    <message>
        <source>paskutinis ciklinės atminties numeris</source>
        <translation>last storage number for cyclic storage</translation>
    </message>
    <message>
        <source>atminties bloko dydis</source>
        <translation>size of storage block</translation>
    </message>
    <message>
        <source>įrašymo į atmintį intervalas</source>
        <translation>storage interval</translation>
    </message>
    <message>
        <source>laikas nuo paskutinio nuskaitymo</source>
        <translation>duration since last readout</translation>
    </message>
    <message>
        <source>tarifo pradžia</source>
        <translation>start of tariff</translation>
    </message>
    <message>
        <source>tarifo trukmė</source>
        <translation>duration of tariff</translation>
    </message>
    <message>
        <source>tarifo periodas</source>
        <translation>period of tariff</translation>
    </message>
    <message>
        <source>bedimensis dydis</source>
        <translation>dimensionless</translation>
    </message>
    <message>
        <source>įtampa</source>
        <translation>voltage</translation>
    </message>
    <message>
        <source>srovė</source>
        <translation>current</translation>
    </message>
    <message>
        <source>atstatymų skaitiklis</source>
        <translation>reset counter</translation>
    </message>
    <message>
        <source>kaupimų skaitiklis</source>
        <translation>cumulation counter</translation>
    </message>
    <message>
        <source>valdymo signalas</source>
        <translation>control signal</translation>
    </message>
    <message>
        <source>savaitės diena</source>
        <translation>day of week</translation>
    </message>
    <message>
        <source>savaitės numeris</source>
        <translation>week number</translation>
    </message>
    <message>
        <source>paros pasikeitimo laiko momentas</source>
        <translation>time point of day change</translation>
    </message>
    <message>
        <source>parametrų aktyvavimo būsena</source>
        <translation>state of parameter activation</translation>
    </message>
    <message>
        <source>specialioji tiekėjo informacija</source>
        <translation>special supplier information</translation>
    </message>
    <message>
        <source>laikas nuo paskutinio kaupimo</source>
        <translation>duration since last cumulation</translation>
    </message>
    <message>
        <source>baterijos veikimo laikas</source>
        <translation>battery operating time</translation>
    </message>
    <message>
        <source>baterijos keitimo data ir laikas</source>
        <translation>date and time of battery change</translation>
    </message>
    <message>
        <source>šalto / šilto vandens temperatūros riba</source>
        <translation>cold / warm temperature limit</translation>
    </message>
    <message>
        <source>didžiausios galios kaupimų skaičius</source>
        <translation>cumulation count of maximum power</translation>
    </message>
    <message>
        <source>mėn.</source>
        <translation>months</translation>
    </message>
    <message>
        <source>metai</source>
        <translation>years</translation>
    </message>
    <message>
        <source>bitų trukmės</source>
        <translation>bit times</translation>
    </message>
    <message>
        <source>valiutos vnt.</source>
        <translation>currency units</translation>
    </message>
    <message>
        <source>kita</source>
        <translation>other</translation>
    </message>
    <message>
        <source>nafta</source>
        <translation>oil</translation>
    </message>
    <message>
        <source>elektra</source>
        <translation>electricity</translation>
    </message>
    <message>
        <source>dujos</source>
        <translation>gas</translation>
    </message>
    <message>
        <source>šiluma (tūris matuojamas grąžinamame sraute)</source>
        <translation>heat (volume measured at the outlet)</translation>
    </message>
    <message>
        <source>garas</source>
        <translation>steam</translation>
    </message>
    <message>
        <source>karštas vanduo (30–90 °C)</source>
        <translation>warm water (30–90 °C)</translation>
    </message>
    <message>
        <source>vanduo</source>
        <translation>water</translation>
    </message>
    <message>
        <source>šilumos daliklis</source>
        <translation>heat cost allocator</translation>
    </message>
    <message>
        <source>suslėgtas oras</source>
        <translation>compressed air</translation>
    </message>
    <message>
        <source>vėsinimas (tūris matuojamas grąžinamame sraute)</source>
        <translation>cooling (volume measured at the outlet)</translation>
    </message>
    <message>
        <source>vėsinimas (tūris matuojamas tiekiamame sraute)</source>
        <translation>cooling (volume measured at the inlet)</translation>
    </message>
    <message>
        <source>šiluma (tūris matuojamas tiekiamame sraute)</source>
        <translation>heat at the inlet (volume measured at the inlet)</translation>
    </message>
    <message>
        <source>šiluma / vėsinimas</source>
        <translation>heat / cooling</translation>
    </message>
    <message>
        <source>magistralės / sistemos komponentas</source>
        <translation>bus / system component</translation>
    </message>
    <message>
        <source>nežinoma terpė</source>
        <translation>unknown medium</translation>
    </message>
    <message>
        <source>šilumingumas</source>
        <translation>calorific value</translation>
    </message>
    <message>
        <source>karštas vanduo (≥ 90 °C)</source>
        <translation>hot water (≥ 90 °C)</translation>
    </message>
    <message>
        <source>šaltas vanduo</source>
        <translation>cold water</translation>
    </message>
    <message>
        <source>šaltas ir karštas vanduo</source>
        <translation>dual water (cold and warm)</translation>
    </message>
    <message>
        <source>analoginis-skaitmeninis keitiklis</source>
        <translation>A/D converter</translation>
    </message>
    <message>
        <source>dūmų jutiklis</source>
        <translation>smoke detector</translation>
    </message>
    <message>
        <source>patalpos jutiklis</source>
        <translation>room sensor</translation>
    </message>
    <message>
        <source>dujų jutiklis</source>
        <translation>gas detector</translation>
    </message>
    <message>
        <source>jungtuvas (elektra)</source>
        <translation>breaker (electricity)</translation>
    </message>
    <message>
        <source>vožtuvas (dujos ar vanduo)</source>
        <translation>valve (gas or water)</translation>
    </message>
    <message>
        <source>vartotojo įrenginys (ekranas)</source>
        <translation>customer unit (display)</translation>
    </message>
    <message>
        <source>nuotekos</source>
        <translation>waste water</translation>
    </message>
    <message>
        <source>atliekos</source>
        <translation>garbage</translation>
    </message>
    <message>
        <source>anglies dioksidas</source>
        <translation>carbon dioxide</translation>
    </message>
    <message>
        <source>ryšio valdiklis</source>
        <translation>communication controller</translation>
    </message>
    <message>
        <source>vienkryptis kartotuvas</source>
        <translation>unidirectional repeater</translation>
    </message>
    <message>
        <source>dvikryptis kartotuvas</source>
        <translation>bidirectional repeater</translation>
    </message>
    <message>
        <source>programos atstatymas</source>
        <translation>application reset</translation>
    </message>
    <message>
        <source>duomenų siuntimas</source>
        <translation>data send</translation>
    </message>
    <message>
        <source>pavaldžiojo įrenginio atranka</source>
        <translation>selection of a slave</translation>
    </message>
    <message>
        <source>veiksmo sinchronizavimas</source>
        <translation>synchronize action</translation>
    </message>
    <message>
        <source>duomenų siuntimas (2 režimas)</source>
        <translation>data send (mode 2)</translation>
    </message>
    <message>
        <source>pavaldžiojo įrenginio atranka (2 režimas)</source>
        <translation>selection of a slave (mode 2)</translation>
    </message>
    <message>
        <source>komanda įrenginiui, trumpoji antraštė</source>
        <translation>command to the device, short header</translation>
    </message>
    <message>
        <source>komanda įrenginiui, ilgoji antraštė</source>
        <translation>command to the device, long header</translation>
    </message>
    <message>
        <source>programos klaidų pranešimas</source>
        <translation>report of application errors</translation>
    </message>
    <message>
        <source>aliarmų pranešimas</source>
        <translation>report of alarms</translation>
    </message>
    <message>
        <source>kintamos struktūros atsakas, ilgoji antraštė</source>
        <translation>variable data response, long header</translation>
    </message>
    <message>
        <source>fiksuotos struktūros atsakas</source>
        <translation>fixed data response</translation>
    </message>
    <message>
        <source>kintamos struktūros atsakas (2 režimas: vyresnysis baitas pirmas)</source>
        <translation>variable data response (mode 2: most significant byte first)</translation>
    </message>
    <message>
        <source>fiksuotos struktūros atsakas (2 režimas)</source>
        <translation>fixed data response (mode 2)</translation>
    </message>
    <message>
        <source>kintamos struktūros atsakas be antraštės</source>
        <translation>variable data response without header</translation>
    </message>
    <message>
        <source>kintamos struktūros atsakas, trumpoji antraštė</source>
        <translation>variable data response, short header</translation>
    </message>
    <message>
        <source>viso RAM turinio nuskaitymo užklausa</source>
        <translation>request readout of the complete RAM content</translation>
    </message>
    <message>
        <source>naudotojo duomenų siuntimas (rašymas į RAM)</source>
        <translation>send user data (RAM write)</translation>
    </message>
    <message>
        <source>bandomojo kalibravimo režimo įjungimas</source>
        <translation>initialize test calibration mode</translation>
    </message>
    <message>
        <source>EEPROM nuskaitymas</source>
        <translation>EEPROM read</translation>
    </message>
    <message>
        <source>programinės įrangos bandymo pradžia</source>
        <translation>start software test</translation>
    </message>
    <message>
        <source>perdavimo sparta 300 Bd</source>
        <translation>set baud rate to 300 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 600 Bd</source>
        <translation>set baud rate to 600 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 1200 Bd</source>
        <translation>set baud rate to 1200 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 2400 Bd</source>
        <translation>set baud rate to 2400 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 4800 Bd</source>
        <translation>set baud rate to 4800 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 9600 Bd</source>
        <translation>set baud rate to 9600 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 19200 Bd</source>
        <translation>set baud rate to 19200 Bd</translation>
    </message>
    <message>
        <source>perdavimo sparta 38400 Bd</source>
        <translation>set baud rate to 38400 Bd</translation>
    </message>
    <message>
        <source>nenurodyta klaida</source>
        <translation>unspecified error</translation>
    </message>
    <message>
        <source>neįgyvendintas CI laukas</source>
        <translation>unimplemented CI field</translation>
    </message>
    <message>
        <source>buferis per ilgas, sutrumpinta</source>
        <translation>buffer too long, truncated</translation>
    </message>
    <message>
        <source>per daug įrašų</source>
        <translation>too many records</translation>
    </message>
    <message>
        <source>per anksti pasibaigęs įrašas</source>
        <translation>premature end of record</translation>
    </message>
    <message>
        <source>daugiau nei 10 DIFE</source>
        <translation>more than 10 DIFEs</translation>
    </message>
    <message>
        <source>daugiau nei 10 VIFE</source>
        <translation>more than 10 VIFEs</translation>
    </message>
    <message>
        <source>programa per daug užimta nuskaitymui</source>
        <translation>application too busy for handling the readout request</translation>
    </message>
    <message>
        <source>per daug nuskaitymų</source>
        <translation>too many readouts</translation>
    </message>
    <message>
        <source>veiksmas: rašyti (pakeisti)</source>
        <translation>action: write (replace)</translation>
    </message>
    <message>
        <source>veiksmas: pridėti reikšmę</source>
        <translation>action: add value</translation>
    </message>
    <message>
        <source>veiksmas: atimti reikšmę</source>
        <translation>action: subtract value</translation>
    </message>
    <message>
        <source>veiksmas: ARBA (nustatyti bitus)</source>
        <translation>action: OR (set bits)</translation>
    </message>
    <message>
        <source>veiksmas: IR</source>
        <translation>action: AND</translation>
    </message>
    <message>
        <source>veiksmas: XOR (apversti bitus)</source>
        <translation>action: XOR (toggle bits)</translation>
    </message>
    <message>
        <source>veiksmas: IR NE (išvalyti bitus)</source>
        <translation>action: AND NOT (clear bits)</translation>
    </message>
    <message>
        <source>veiksmas: išvalyti</source>
        <translation>action: clear</translation>
    </message>
    <message>
        <source>veiksmas: pridėti įrašą</source>
        <translation>action: add entry</translation>
    </message>
    <message>
        <source>veiksmas: pašalinti įrašą</source>
        <translation>action: delete entry</translation>
    </message>
    <message>
        <source>veiksmas: užfiksuoti duomenis</source>
        <translation>action: freeze data</translation>
    </message>
    <message>
        <source>veiksmas: įtraukti į nuskaitymo sąrašą</source>
        <translation>action: add to readout list</translation>
    </message>
    <message>
        <source>veiksmas: pašalinti iš nuskaitymo sąrašo</source>
        <translation>action: delete from readout list</translation>
    </message>
    <message>
        <source>įrašo klaida: nėra</source>
        <translation>record error: none</translation>
    </message>
    <message>
        <source>įrašo klaida: per daug DIFE</source>
        <translation>record error: too many DIFEs</translation>
    </message>
    <message>
        <source>įrašo klaida: atminties numeris neįgyvendintas</source>
        <translation>record error: storage number not implemented</translation>
    </message>
    <message>
        <source>įrašo klaida: įrenginio dalies numeris neįgyvendintas</source>
        <translation>record error: unit number not implemented</translation>
    </message>
    <message>
        <source>įrašo klaida: tarifo numeris neįgyvendintas</source>
        <translation>record error: tariff number not implemented</translation>
    </message>
    <message>
        <source>įrašo klaida: funkcija neįgyvendinta</source>
        <translation>record error: function not implemented</translation>
    </message>
    <message>
        <source>įrašo klaida: duomenų klasė neįgyvendinta</source>
        <translation>record error: data class not implemented</translation>
    </message>
    <message>
        <source>įrašo klaida: duomenų dydis neįgyvendintas</source>
        <translation>record error: data size not implemented</translation>
    </message>
    <message>
        <source>įrašo klaida: per daug VIFE</source>
        <translation>record error: too many VIFEs</translation>
    </message>
    <message>
        <source>įrašo klaida: neleistina VIF grupė</source>
        <translation>record error: illegal VIF group</translation>
    </message>
    <message>
        <source>įrašo klaida: neleistinas VIF laipsnis</source>
        <translation>record error: illegal VIF exponent</translation>
    </message>
    <message>
        <source>įrašo klaida: VIF ir DIF nesuderinami</source>
        <translation>record error: VIF/DIF mismatch</translation>
    </message>
    <message>
        <source>įrašo klaida: neįgyvendintas veiksmas</source>
        <translation>record error: unimplemented action</translation>
    </message>
    <message>
        <source>įrašo klaida: duomenų nėra (neapibrėžta reikšmė)</source>
        <translation>record error: no data available (undefined value)</translation>
    </message>
    <message>
        <source>įrašo klaida: perpildymas</source>
        <translation>record error: data overflow</translation>
    </message>
    <message>
        <source>įrašo klaida: reikšmė per maža (underflow)</source>
        <translation>record error: data underflow</translation>
    </message>
    <message>
        <source>įrašo klaida: duomenų klaida</source>
        <translation>record error: data error</translation>
    </message>
    <message>
        <source>įrašo klaida: per anksti pasibaigęs įrašas</source>
        <translation>record error: premature end of record</translation>
    </message>
    <message>
        <source>per sekundę</source>
        <translation>per second</translation>
    </message>
    <message>
        <source>per minutę</source>
        <translation>per minute</translation>
    </message>
    <message>
        <source>per valandą</source>
        <translation>per hour</translation>
    </message>
    <message>
        <source>per parą</source>
        <translation>per day</translation>
    </message>
    <message>
        <source>per savaitę</source>
        <translation>per week</translation>
    </message>
    <message>
        <source>per mėnesį</source>
        <translation>per month</translation>
    </message>
    <message>
        <source>per metus</source>
        <translation>per year</translation>
    </message>
    <message>
        <source>vienam apsisukimui / matavimui</source>
        <translation>per revolution / measurement</translation>
    </message>
    <message>
        <source>prieaugis vienam 0 įėjimo kanalo impulsui</source>
        <translation>increment per input pulse on input channel 0</translation>
    </message>
    <message>
        <source>prieaugis vienam 1 įėjimo kanalo impulsui</source>
        <translation>increment per input pulse on input channel 1</translation>
    </message>
    <message>
        <source>prieaugis vienam 0 išėjimo kanalo impulsui</source>
        <translation>increment per output pulse on output channel 0</translation>
    </message>
    <message>
        <source>prieaugis vienam 1 išėjimo kanalo impulsui</source>
        <translation>increment per output pulse on output channel 1</translation>
    </message>
    <message>
        <source>vienam litrui</source>
        <translation>per litre</translation>
    </message>
    <message>
        <source>vienam m³</source>
        <translation>per m³</translation>
    </message>
    <message>
        <source>vienam kg</source>
        <translation>per kg</translation>
    </message>
    <message>
        <source>vienam K</source>
        <translation>per K</translation>
    </message>
    <message>
        <source>vienai kWh</source>
        <translation>per kWh</translation>
    </message>
    <message>
        <source>vienam GJ</source>
        <translation>per GJ</translation>
    </message>
    <message>
        <source>vienam kW</source>
        <translation>per kW</translation>
    </message>
    <message>
        <source>vienam K·l</source>
        <translation>per K·l</translation>
    </message>
    <message>
        <source>vienam V</source>
        <translation>per V</translation>
    </message>
    <message>
        <source>vienam A</source>
        <translation>per A</translation>
    </message>
    <message>
        <source>padauginta iš s</source>
        <translation>multiplied by s</translation>
    </message>
    <message>
        <source>padauginta iš s/V</source>
        <translation>multiplied by s/V</translation>
    </message>
    <message>
        <source>padauginta iš s/A</source>
        <translation>multiplied by s/A</translation>
    </message>
    <message>
        <source>pradžios data (ir laikas)</source>
        <translation>start date (and time) of</translation>
    </message>
    <message>
        <source>VIF nurodo nekoreguotą vienetą</source>
        <translation>VIF contains the uncorrected unit</translation>
    </message>
    <message>
        <source>kaupiama tik teigiama dalis</source>
        <translation>accumulation only of positive contributions</translation>
    </message>
    <message>
        <source>kaupiama tik neigiamos dalies absoliuti reikšmė</source>
        <translation>accumulation of the absolute value only of negative contributions</translation>
    </message>
    <message>
        <source>apatinė ribinė reikšmė</source>
        <translation>lower limit value</translation>
    </message>
    <message>
        <source>viršutinė ribinė reikšmė</source>
        <translation>upper limit value</translation>
    </message>
    <message>
        <source>apatinės ribos peržengimų skaičius</source>
        <translation>number of exceedings of the lower limit</translation>
    </message>
    <message>
        <source>viršutinės ribos peržengimų skaičius</source>
        <translation>number of exceedings of the upper limit</translation>
    </message>
    <message>
        <source>pirmojo apatinės ribos peržengimo pradžios data (ir laikas)</source>
        <translation>date (and time) of the begin of the first lower limit exceeding</translation>
    </message>
    <message>
        <source>pirmojo apatinės ribos peržengimo pabaigos data (ir laikas)</source>
        <translation>date (and time) of the end of the first lower limit exceeding</translation>
    </message>
    <message>
        <source>paskutinio apatinės ribos peržengimo pradžios data (ir laikas)</source>
        <translation>date (and time) of the begin of the last lower limit exceeding</translation>
    </message>
    <message>
        <source>paskutinio apatinės ribos peržengimo pabaigos data (ir laikas)</source>
        <translation>date (and time) of the end of the last lower limit exceeding</translation>
    </message>
    <message>
        <source>pirmojo viršutinės ribos peržengimo pradžios data (ir laikas)</source>
        <translation>date (and time) of the begin of the first upper limit exceeding</translation>
    </message>
    <message>
        <source>pirmojo viršutinės ribos peržengimo pabaigos data (ir laikas)</source>
        <translation>date (and time) of the end of the first upper limit exceeding</translation>
    </message>
    <message>
        <source>paskutinio viršutinės ribos peržengimo pradžios data (ir laikas)</source>
        <translation>date (and time) of the begin of the last upper limit exceeding</translation>
    </message>
    <message>
        <source>paskutinio viršutinės ribos peržengimo pabaigos data (ir laikas)</source>
        <translation>date (and time) of the end of the last upper limit exceeding</translation>
    </message>
    <message>
        <source>pirmosios pradžios data (ir laikas)</source>
        <translation>date (and time) of the first begin</translation>
    </message>
    <message>
        <source>pirmosios pabaigos data (ir laikas)</source>
        <translation>date (and time) of the first end</translation>
    </message>
    <message>
        <source>paskutinės pradžios data (ir laikas)</source>
        <translation>date (and time) of the last begin</translation>
    </message>
    <message>
        <source>paskutinės pabaigos data (ir laikas)</source>
        <translation>date (and time) of the last end</translation>
    </message>
    <message>
        <source>būsima reikšmė</source>
        <translation>future value</translation>
    </message>
    <message>
        <source>toliau gamintojo VIFE ir duomenys</source>
        <translation>manufacturer-specific VIFEs and data follow</translation>
    </message>
    <message>
        <source>pirmojo apatinės ribos peržengimo trukmė</source>
        <translation>duration of the first lower limit exceeding</translation>
    </message>
    <message>
        <source>paskutinio apatinės ribos peržengimo trukmė</source>
        <translation>duration of the last lower limit exceeding</translation>
    </message>
    <message>
        <source>pirmojo viršutinės ribos peržengimo trukmė</source>
        <translation>duration of the first upper limit exceeding</translation>
    </message>
    <message>
        <source>paskutinio viršutinės ribos peržengimo trukmė</source>
        <translation>duration of the last upper limit exceeding</translation>
    </message>
    <message>
        <source>paskutinioji trukmė</source>
        <translation>duration of the last</translation>
    </message>
    <message>
        <source>pirmoji trukmė</source>
        <translation>duration of the first</translation>
    </message>
    <message>
        <source>duomenų nėra</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>8 bitų sveikasis skaičius</source>
        <translation>8-bit integer</translation>
    </message>
    <message>
        <source>16 bitų sveikasis skaičius</source>
        <translation>16-bit integer</translation>
    </message>
    <message>
        <source>24 bitų sveikasis skaičius</source>
        <translation>24-bit integer</translation>
    </message>
    <message>
        <source>32 bitų sveikasis skaičius</source>
        <translation>32-bit integer</translation>
    </message>
    <message>
        <source>32 bitų realusis skaičius</source>
        <translation>32-bit real</translation>
    </message>
    <message>
        <source>48 bitų sveikasis skaičius</source>
        <translation>48-bit integer</translation>
    </message>
    <message>
        <source>64 bitų sveikasis skaičius</source>
        <translation>64-bit integer</translation>
    </message>
    <message>
        <source>nuskaitymo pasirinkimas</source>
        <translation>selection for readout</translation>
    </message>
    <message>
        <source>2 skaitmenų BCD</source>
        <translation>2-digit BCD</translation>
    </message>
    <message>
        <source>4 skaitmenų BCD</source>
        <translation>4-digit BCD</translation>
    </message>
    <message>
        <source>6 skaitmenų BCD</source>
        <translation>6-digit BCD</translation>
    </message>
    <message>
        <source>8 skaitmenų BCD</source>
        <translation>8-digit BCD</translation>
    </message>
    <message>
        <source>kintamo ilgio (LVAR)</source>
        <translation>variable length (LVAR)</translation>
    </message>
    <message>
        <source>12 skaitmenų BCD</source>
        <translation>12-digit BCD</translation>
    </message>
    <message>
        <source>specialioji funkcija</source>
        <translation>special function</translation>
    </message>
    <message>
        <source>momentinė reikšmė</source>
        <translation>instantaneous value</translation>
    </message>
    <message>
        <source>didžiausia reikšmė</source>
        <translation>maximum value</translation>
    </message>
    <message>
        <source>mažiausia reikšmė</source>
        <translation>minimum value</translation>
    </message>
    <message>
        <source>reikšmė klaidos būsenoje</source>
        <translation>value during error state</translation>
    </message>
    <message>
        <source>SND_NKE: ryšio inicijavimas</source>
        <translation>SND_NKE: link initialisation</translation>
    </message>
    <message>
        <source>SND_UD: naudotojo duomenų siuntimas</source>
        <translation>SND_UD: send user data</translation>
    </message>
    <message>
        <source>REQ_UD1: 1 klasės duomenų (aliarmų) užklausa</source>
        <translation>REQ_UD1: request for class 1 data (alarms)</translation>
    </message>
    <message>
        <source>REQ_UD2: 2 klasės duomenų užklausa</source>
        <translation>REQ_UD2: request for class 2 data</translation>
    </message>
    <message>
        <source>RSP_UD: atsakas su naudotojo duomenimis</source>
        <translation>RSP_UD: response with user data</translation>
    </message>
</context>
<context>
    <name>MbusText</name>
    <message>
        <source>vieno simbolio patvirtinimas E5</source>
        <translation>single character acknowledgement E5</translation>
    </message>
    <message>
        <source>trumpasis kadras (10 C A CS 16)</source>
        <translation>short frame (10 C A CS 16)</translation>
    </message>
    <message>
        <source>valdymo kadras (68 03 03 68 C A CI CS 16)</source>
        <translation>control frame (68 03 03 68 C A CI CS 16)</translation>
    </message>
    <message>
        <source>ilgasis kadras (68 L L 68 C A CI duomenys CS 16)</source>
        <translation>long frame (68 L L 68 C A CI data CS 16)</translation>
    </message>
    <message>
        <source>ne M-Bus kadras</source>
        <translation>not an M-Bus frame</translation>
    </message>
    <message>
        <source>nežinoma funkcija</source>
        <translation>unknown function</translation>
    </message>
    <message>
        <source>%1 (pagrindinis → pavaldusis; FCB %2, FCV %3)</source>
        <translation>%1 (master → slave; FCB %2, FCV %3)</translation>
    </message>
    <message>
        <source>%1 (pavaldusis → pagrindinis; ACD %2, DFC %3)</source>
        <translation>%1 (slave → master; ACD %2, DFC %3)</translation>
    </message>
    <message>
        <source>0: nesukonfigūruotas (gamyklinis) adresas</source>
        <translation>0: unconfigured (factory) address</translation>
    </message>
    <message>
        <source>pirminis adresas %1</source>
        <translation>primary address %1</translation>
    </message>
    <message>
        <source>rezervuotas adresas %1</source>
        <translation>reserved address %1</translation>
    </message>
    <message>
        <source>253: adresavimas antriniu adresu</source>
        <translation>253: secondary addressing</translation>
    </message>
    <message>
        <source>254: transliacija, atsako visi</source>
        <translation>254: broadcast, all slaves answer</translation>
    </message>
    <message>
        <source>255: transliacija be atsakymo</source>
        <translation>255: broadcast without answer</translation>
    </message>
    <message>
        <source>nežinomas CI laukas</source>
        <translation>unknown CI field</translation>
    </message>
    <message>
        <source>programa užimta</source>
        <translation>application busy</translation>
    </message>
    <message>
        <source>programos klaida</source>
        <translation>application error</translation>
    </message>
    <message>
        <source>neįprasta būsena (aliarmas)</source>
        <translation>abnormal condition (alarm)</translation>
    </message>
    <message>
        <source>žema maitinimo įtampa</source>
        <translation>power low</translation>
    </message>
    <message>
        <source>nuolatinė klaida</source>
        <translation>permanent error</translation>
    </message>
    <message>
        <source>laikina klaida</source>
        <translation>temporary error</translation>
    </message>
    <message>
        <source>gamintojo bitai %1</source>
        <translation>manufacturer bits %1</translation>
    </message>
    <message>
        <source>klaidų nėra</source>
        <translation>no errors</translation>
    </message>
    <message>
        <source>%1 (ne BCD)</source>
        <translation>%1 (not BCD)</translation>
    </message>
    <message>
        <source>, savaitės diena %1</source>
        <translation>, day of week %1</translation>
    </message>
    <message>
        <source>, savaitė %1</source>
        <translation>, week %1</translation>
    </message>
    <message>
        <source> (vasaros laikas)</source>
        <translation> (summer time)</translation>
    </message>
    <message>
        <source> (skaitiklis pažymėjo negaliojančia)</source>
        <translation> (marked invalid by the meter)</translation>
    </message>
    <message>
        <source> (tokios datos ar laiko nėra)</source>
        <translation> (no such date or time)</translation>
    </message>
    <message>
        <source>gamintojo VIFE %1</source>
        <translation>manufacturer-specific VIFE %1</translation>
    </message>
    <message>
        <source>nežinomas VIFE %1</source>
        <translation>unknown VIFE %1</translation>
    </message>
    <message>
        <source>pritaikyta dauginamoji pataisa ×10^%1</source>
        <translation>multiplicative correction factor ×10^%1 applied</translation>
    </message>
    <message>
        <source>pridedamoji pataisa (poslinkis), pritaikyta ×10^%1</source>
        <translation>additive correction constant (offset), ×10^%1 applied</translation>
    </message>
    <message>
        <source>nežinomas VIF %1</source>
        <translation>unknown VIF %1</translation>
    </message>
    <message>
        <source>%1 lentelė be kodo</source>
        <translation>table %1 without a code</translation>
    </message>
    <message>
        <source>nežinomas %1 lentelės kodas %2</source>
        <translation>unknown code %2 of table %1</translation>
    </message>
    <message>
        <source>%1; atmintis %2, tarifas %3, įrenginio dalis %4; %5</source>
        <translation>%1; storage %2, tariff %3, sub-unit %4; %5</translation>
    </message>
    <message>
        <source>%1 – %2</source>
        <translation>%1 – %2</translation>
    </message>
    <message>
        <source>%1 (ne trijų raidžių kodas)</source>
        <translation>%1 (not a three-letter code)</translation>
    </message>
    <message>
        <source>nežinomas terpės kodas %1</source>
        <translation>unknown medium code %1</translation>
    </message>
    <message>
        <source>%1, versija %2 (%3), %4</source>
        <translation>%1, version %2 (%3), %4</translation>
    </message>
    <message>
        <source>Nėra nė vieno baito.</source>
        <translation>No bytes at all.</translation>
    </message>
    <message>
        <source>Pirmasis baitas %1 nepradeda M-Bus kadro (E5, 10 ar 68).</source>
        <translation>The first byte %1 does not start an M-Bus frame (E5, 10 or 68).</translation>
    </message>
    <message>
        <source>Po patvirtinimo E5 dar yra baitų: %1.</source>
        <translation>Bytes after the acknowledgement E5: %1.</translation>
    </message>
    <message>
        <source>Trumpasis kadras turi 5 baitus, o šis – baitų: %1.</source>
        <translation>A short frame has 5 bytes; this one has %1.</translation>
    </message>
    <message>
        <source>Kadras per trumpas: baitų %1, antraštei reikia %2.</source>
        <translation>The frame is too short: bytes %1, its header needs %2.</translation>
    </message>
    <message>
        <source>Ketvirtasis baitas %1, o turi būti 68.</source>
        <translation>The fourth byte is %1 instead of 68.</translation>
    </message>
    <message>
        <source>Ilgio laukai nesutampa: %1 ir %2.</source>
        <translation>The two length fields differ: %1 and %2.</translation>
    </message>
    <message>
        <source>Ilgio laukas %1 per mažas (C, A ir CI laukams reikia bent 3).</source>
        <translation>The length field %1 is too small (C, A and CI need at least 3).</translation>
    </message>
    <message>
        <source>Pagal ilgio lauką kadre turi būti %1 baitų, o gauta baitų: %2.</source>
        <translation>By its length field the frame has %1 bytes; bytes given: %2.</translation>
    </message>
    <message>
        <source>Kontrolinė suma %1, o baitų suma %2.</source>
        <translation>The checksum is %1, the sum of the bytes is %2.</translation>
    </message>
    <message>
        <source>Pabaigos baitas %1, o turi būti 16.</source>
        <translation>The stop byte is %1 instead of 16.</translation>
    </message>
    <message>
        <source>Nežinomas C laukas %1.</source>
        <translation>Unknown C field %1.</translation>
    </message>
    <message>
        <source>Nežinomas CI laukas %1: duomenys neiššifruoti.</source>
        <translation>Unknown CI field %1: the data is not decoded.</translation>
    </message>
    <message>
        <source>CI %1 duomenys neiššifruojami (rodomi šešioliktainiu pavidalu).</source>
        <translation>The data of CI %1 is not decoded (shown in hex).</translation>
    </message>
    <message>
        <source>Po CI %1 duomenų neturi būti.</source>
        <translation>CI %1 carries no data.</translation>
    </message>
    <message>
        <source>Antraštei reikia baitų: %1, yra: %2.</source>
        <translation>The header needs %1 bytes; bytes left: %2.</translation>
    </message>
    <message>
        <source>Duomenys užšifruoti (šifravimo režimas %1), neiššifruojami.</source>
        <translation>The data is encrypted (encryption mode %1) and not decoded.</translation>
    </message>
    <message>
        <source>Įrašui reikia baitų: %1, liko: %2.</source>
        <translation>The record needs %1 bytes; bytes left: %2.</translation>
    </message>
    <message>
        <source>Daugiau nei 10 DIFE: įrašo pabaiga nežinoma.</source>
        <translation>More than 10 DIFEs: the end of the record is unknown.</translation>
    </message>
    <message>
        <source>Daugiau nei 10 VIFE: įrašo pabaiga nežinoma.</source>
        <translation>More than 10 VIFEs: the end of the record is unknown.</translation>
    </message>
    <message>
        <source>Rezervuotas DIF %1: tolesnių duomenų ilgis nežinomas.</source>
        <translation>Reserved DIF %1: the length of the data after it is unknown.</translation>
    </message>
    <message>
        <source>LVAR %1 neapibrėžtas: duomenų ilgis nežinomas.</source>
        <translation>LVAR %1 is not defined: the data length is unknown.</translation>
    </message>
    <message>
        <source>Nežinomas VIF kodas %1.</source>
        <translation>Unknown VIF code %1.</translation>
    </message>
    <message>
        <source>Nežinomas %1 išplėtimo lentelės kodas %2.</source>
        <translation>Unknown code %2 of extension table %1.</translation>
    </message>
    <message>
        <source>Nežinomas VIFE kodas %1.</source>
        <translation>Unknown VIFE code %1.</translation>
    </message>
    <message>
        <source>VIF %1 nurodo išplėtimo lentelę, bet po jo nėra VIFE.</source>
        <translation>VIF %1 names an extension table, but no VIFE follows it.</translation>
    </message>
    <message>
        <source>Duomenų laukas „%1“ netinka šiam dydžiui.</source>
        <translation>The data field “%1” does not fit this quantity.</translation>
    </message>
    <message>
        <source>duomenų nėra</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>nuskaitymo pasirinkimas</source>
        <translation>selection for readout</translation>
    </message>
    <message>
        <source>klaidos reikšmė (BCD %1)</source>
        <translation>error value (BCD %1)</translation>
    </message>
    <message>
        <source>Baitai (%1): %2</source>
        <translation>Bytes (%1): %2</translation>
    </message>
    <message>
        <source>Kadras: %1</source>
        <translation>Frame: %1</translation>
    </message>
    <message>
        <source>C %1: %2</source>
        <translation>C %1: %2</translation>
    </message>
    <message>
        <source>A %1: %2</source>
        <translation>A %1: %2</translation>
    </message>
    <message>
        <source>CI %1: %2</source>
        <translation>CI %1: %2</translation>
    </message>
    <message>
        <source>Identifikavimo numeris: %1</source>
        <translation>Identification number: %1</translation>
    </message>
    <message>
        <source>Gamintojas: %1</source>
        <translation>Manufacturer: %1</translation>
    </message>
    <message>
        <source>Versija: %1 (0x%2)</source>
        <translation>Version: %1 (0x%2)</translation>
    </message>
    <message>
        <source>Terpė: %1 – %2</source>
        <translation>Medium: %1 – %2</translation>
    </message>
    <message>
        <source>Prieigos numeris: %1</source>
        <translation>Access number: %1</translation>
    </message>
    <message>
        <source>Būsena: %1 – %2</source>
        <translation>Status: %1 – %2</translation>
    </message>
    <message>
        <source>Parašas: %1</source>
        <translation>Signature: %1</translation>
    </message>
    <message>
        <source>bet koks</source>
        <translation>any</translation>
    </message>
    <message>
        <source>Atrenkamas identifikavimo numeris: %1 (F – bet koks skaitmuo)</source>
        <translation>Selected identification number: %1 (F: any digit)</translation>
    </message>
    <message>
        <source>Atrenkamas gamintojas: %1</source>
        <translation>Selected manufacturer: %1</translation>
    </message>
    <message>
        <source>Atrenkama versija: %1</source>
        <translation>Selected version: %1</translation>
    </message>
    <message>
        <source>Atrenkama terpė: %1</source>
        <translation>Selected medium: %1</translation>
    </message>
    <message>
        <source>Programos klaida %1: %2</source>
        <translation>Application error %1: %2</translation>
    </message>
    <message>
        <source>rezervuotas kodas</source>
        <translation>reserved code</translation>
    </message>
    <message>
        <source>Aliarmo būsena: %1</source>
        <translation>Alarm status: %1</translation>
    </message>
    <message>
        <source>Užpildo baitai 2F: %1</source>
        <translation>Idle filler bytes 2F: %1</translation>
    </message>
    <message>
        <source>DIF 7F: visų duomenų nuskaitymo užklausa</source>
        <translation>DIF 7F: global readout request</translation>
    </message>
    <message>
        <source>Gamintojo duomenys (DIF 1F, kitame kadre bus daugiau įrašų): %1</source>
        <translation>Manufacturer-specific data (DIF 1F, more records follow in the next frame): %1</translation>
    </message>
    <message>
        <source>Gamintojo duomenys (DIF 0F): %1</source>
        <translation>Manufacturer-specific data (DIF 0F): %1</translation>
    </message>
    <message>
        <source>nėra</source>
        <translation>none</translation>
    </message>
    <message>
        <source>%1. [%2] %3: %4</source>
        <translation>%1. [%2] %3: %4</translation>
    </message>
    <message>
        <source>Neiššifruota: %1</source>
        <translation>Not decoded: %1</translation>
    </message>
    <message>
        <source>baitai nuo %1: %2</source>
        <translation>bytes from %1: %2</translation>
    </message>
    <message>
        <source>Kadras iššifruotas visas.</source>
        <translation>The whole frame is decoded.</translation>
    </message>
    <message numerus="yes">
        <source>Kadras iššifruotas ne visas: problemų %n.</source>
        <translation>
            <numerusform>The frame is not fully decoded: %n problem.</numerusform>
            <numerusform>The frame is not fully decoded: %n problems.</numerusform>
        </translation>
    </message>
    <message>
        <source>tipas G (data)</source>
        <translation>type G (date)</translation>
    </message>
    <message>
        <source>tipas F (data ir laikas)</source>
        <translation>type F (date and time)</translation>
    </message>
    <message>
        <source>tipas I (data ir laikas)</source>
        <translation>type I (date and time)</translation>
    </message>
    <message>
        <source>tipas J (laikas)</source>
        <translation>type J (time)</translation>
    </message>
</context>
<context>
    <name>MeterFreshness</name>
    <message>
        <source>vėliau nei laikrodis</source>
        <translation>later than the clock</translation>
    </message>
    <message>
        <source>ką tik</source>
        <translation>just now</translation>
    </message>
    <message>
        <source>prieš %1 min</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>prieš %1 h</source>
        <translation>%1 h ago</translation>
    </message>
    <message>
        <source>prieš %1 d.</source>
        <translation>%1 d ago</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 d.</source>
        <translation>%1 d</translation>
    </message>
</context>
<context>
    <name>MeterIdentity</name>
    <message>
        <source>kita</source>
        <translation>other</translation>
    </message>
    <message>
        <source>nafta</source>
        <translation>oil</translation>
    </message>
    <message>
        <source>elektra</source>
        <translation>electricity</translation>
    </message>
    <message>
        <source>dujos</source>
        <translation>gas</translation>
    </message>
    <message>
        <source>šiluma</source>
        <translation>heat</translation>
    </message>
    <message>
        <source>garas</source>
        <translation>steam</translation>
    </message>
    <message>
        <source>karštas vanduo</source>
        <translation>warm water</translation>
    </message>
    <message>
        <source>vanduo</source>
        <translation>water</translation>
    </message>
    <message>
        <source>šilumos daliklis</source>
        <translation>heat cost allocator</translation>
    </message>
    <message>
        <source>suslėgtas oras</source>
        <translation>compressed air</translation>
    </message>
    <message>
        <source>vėsinimas</source>
        <translation>cooling</translation>
    </message>
    <message>
        <source>vėsinimas (tiek. sr.)</source>
        <translation>cooling (inlet)</translation>
    </message>
    <message>
        <source>šiluma (tiek. sr.)</source>
        <translation>heat (inlet)</translation>
    </message>
    <message>
        <source>šiluma / vėsinimas</source>
        <translation>heat / cooling</translation>
    </message>
    <message>
        <source>sistemos komponentas</source>
        <translation>system component</translation>
    </message>
    <message>
        <source>nežinoma terpė</source>
        <translation>unknown medium</translation>
    </message>
    <message>
        <source>šilumingumas</source>
        <translation>calorific value</translation>
    </message>
    <message>
        <source>karštas vanduo ≥ 90 °C</source>
        <translation>hot water ≥ 90 °C</translation>
    </message>
    <message>
        <source>šaltas vanduo</source>
        <translation>cold water</translation>
    </message>
    <message>
        <source>šaltas / karštas vanduo</source>
        <translation>dual water</translation>
    </message>
    <message>
        <source>slėgis</source>
        <translation>pressure</translation>
    </message>
    <message>
        <source>A/S keitiklis</source>
        <translation>A/D converter</translation>
    </message>
    <message>
        <source>dūmų jutiklis</source>
        <translation>smoke detector</translation>
    </message>
    <message>
        <source>patalpos jutiklis</source>
        <translation>room sensor</translation>
    </message>
    <message>
        <source>dujų jutiklis</source>
        <translation>gas detector</translation>
    </message>
    <message>
        <source>jungtuvas</source>
        <translation>breaker</translation>
    </message>
    <message>
        <source>vožtuvas</source>
        <translation>valve</translation>
    </message>
    <message>
        <source>ekranas</source>
        <translation>display</translation>
    </message>
    <message>
        <source>nuotekos</source>
        <translation>waste water</translation>
    </message>
    <message>
        <source>atliekos</source>
        <translation>garbage</translation>
    </message>
    <message>
        <source>anglies dioksidas</source>
        <translation>carbon dioxide</translation>
    </message>
    <message>
        <source>ryšio valdiklis</source>
        <translation>communication controller</translation>
    </message>
    <message>
        <source>kartotuvas (vienkryptis)</source>
        <translation>repeater (one-way)</translation>
    </message>
    <message>
        <source>kartotuvas (dvikryptis)</source>
        <translation>repeater (two-way)</translation>
    </message>
    <message>
        <source>nežinomas kodas %1</source>
        <translation>unknown code %1</translation>
    </message>
    <message>
        <source>Gamintojas ir tipas nenurodyti (00000000)</source>
        <translation>No manufacturer and type set (00000000)</translation>
    </message>
</context>
<context>
    <name>MeterListCsv</name>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
    <message>
        <source>indeksas „%1“ nėra sveikasis skaičius be ženklo</source>
        <translation>index “%1” is not a whole number without a sign</translation>
    </message>
    <message>
        <source>skaitiklio indeksas gali būti nuo 0 iki %1</source>
        <translation>a meter index can be 0 to %1</translation>
    </message>
    <message>
        <source>„%1“: ilgis turi būti 8, o yra %2 (stulpelis „%3“)</source>
        <translation>“%1”: the length must be 8, not %2 (column “%3”)</translation>
    </message>
    <message>
        <source>„%1“: leidžiami tik skaitmenys 0–9 ir raidės A–F (stulpelis „%2“)</source>
        <translation>“%1”: only digits 0–9 and letters A–F are allowed (column “%2”)</translation>
    </message>
    <message>
        <source>Failas tuščias.</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>Pirmoje eilutėje nėra stulpelių antraščių %1. Pirmoji eilutė turi būti ta, kurią įrašo skaitiklių sąrašo eksportas.</source>
        <translation>The first line lacks the column headers %1. The first line must be the one the meter list export writes.</translation>
    </message>
    <message>
        <source>trūksta stulpelio „%1“</source>
        <translation>column “%1” is missing</translation>
    </message>
    <message numerus="yes">
        <source>netelpa: keitiklis talpina ne daugiau kaip %n skaitiklių</source>
        <translation>
            <numerusform>does not fit: the converter holds no more than %n meter</numerusform>
            <numerusform>does not fit: the converter holds no more than %n meters</numerusform>
        </translation>
    </message>
    <message>
        <source>Faile yra tik tuščios eilutės.</source>
        <translation>The file holds only blank lines.</translation>
    </message>
    <message>
        <source>Faile nėra nė vieno skaitiklio: po stulpelių antraščių eilutės nėra jokių eilučių.</source>
        <translation>The file holds no meter: there are no lines after the column header line.</translation>
    </message>
</context>
<context>
    <name>MeterTable</name>
    <message>
        <source>%1 ir dar %2</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message>
        <source>ne sveikasis skaičius</source>
        <translation>not a whole number</translation>
    </message>
    <message>
        <source>indeksas gali būti nuo 0 iki %1</source>
        <translation>the index can be 0 to %1</translation>
    </message>
    <message>
        <source>ilgis turi būti %1</source>
        <translation>the length must be %1</translation>
    </message>
    <message>
        <source>tik šešioliktainiai skaitmenys 0–9, A–F</source>
        <translation>hex digits 0–9, A–F only</translation>
    </message>
</context>
<context>
    <name>ModbusPdu</name>
    <message>
        <source>neleistina funkcija (1)</source>
        <translation>illegal function (1)</translation>
    </message>
    <message>
        <source>neleistinas registro adresas (2)</source>
        <translation>illegal data address (2)</translation>
    </message>
    <message>
        <source>neleistina reikšmė (3)</source>
        <translation>illegal data value (3)</translation>
    </message>
    <message>
        <source>įrenginio klaida (4)</source>
        <translation>device failure (4)</translation>
    </message>
    <message>
        <source>užklausa priimta, vykdoma (5)</source>
        <translation>request accepted, in progress (5)</translation>
    </message>
    <message>
        <source>įrenginys užimtas (6)</source>
        <translation>device busy (6)</translation>
    </message>
    <message>
        <source>atminties pariteto klaida (8)</source>
        <translation>memory parity error (8)</translation>
    </message>
    <message>
        <source>šliuzo kelias nepasiekiamas (10)</source>
        <translation>gateway path unavailable (10)</translation>
    </message>
    <message>
        <source>įrenginys už šliuzo neatsako (11)</source>
        <translation>device behind the gateway does not answer (11)</translation>
    </message>
    <message>
        <source>išimtis %1</source>
        <translation>exception %1</translation>
    </message>
    <message>
        <source>neišsiųsta: įrankis veikia tik skaitymo režimu</source>
        <translation>not sent: the tool is read-only</translation>
    </message>
</context>
<context>
    <name>MqttOptions</name>
    <message>
        <source>Skelbti rodmenis, stebėjimo taisyklių pažeidimus ir keitiklio būseną MQTT brokeriui &lt;host[:port]&gt; (numatytasis prievadas 1883, su TLS 8883).</source>
        <translation>Publish readings, watch rule breaches and the converter&apos;s status to the MQTT broker &lt;host[:port]&gt; (port 1883 by default, 8883 with TLS).</translation>
    </message>
    <message>
        <source>Jungtis prie brokerio per TLS: brokerio sertifikatą turi būti pasirašiusi ši sertifikatų įstaiga (PEM failas &lt;file&gt;), ir jis turi atitikti adresą.</source>
        <translation>Connect to the broker over TLS: the broker&apos;s certificate must be signed by this certificate authority (PEM file &lt;file&gt;) and match the address.</translation>
    </message>
    <message>
        <source>Su --mqtt-ca: programos sertifikatas brokeriui (PEM failas &lt;file&gt;).</source>
        <translation>With --mqtt-ca: the program&apos;s certificate for the broker (PEM file &lt;file&gt;).</translation>
    </message>
    <message>
        <source>Su --mqtt-cert: to sertifikato privatusis raktas (PEM failas &lt;file&gt;).</source>
        <translation>With --mqtt-cert: that certificate&apos;s private key (PEM file &lt;file&gt;).</translation>
    </message>
    <message>
        <source>Brokerio vartotojo vardas &lt;name&gt;.</source>
        <translation>The broker user name &lt;name&gt;.</translation>
    </message>
    <message>
        <source>Su --mqtt-user: slaptažodis pirmojoje failo &lt;file&gt; eilutėje; failą skaityti turi galėti tik jo savininkas. Be jo slaptažodis imamas iš MV3_MQTT_PASSWORD.</source>
        <translation>With --mqtt-user: the password in the first line of &lt;file&gt;; only the file&apos;s owner may be able to read it. Without it the password is taken from MV3_MQTT_PASSWORD.</translation>
    </message>
    <message>
        <source>Skelbti Home Assistant aptikimo konfigūracijas: kiekviena skaitiklio reikšmė atsiranda joje be nustatymų.</source>
        <translation>Publish Home Assistant discovery configurations: every meter value appears there without setting up.</translation>
    </message>
    <message>
        <source>Su --mqtt-discovery: aptikimo temų priešdėlis &lt;prefix&gt; (numatytasis homeassistant).</source>
        <translation>With --mqtt-discovery: the discovery topic prefix &lt;prefix&gt; (homeassistant by default).</translation>
    </message>
    <message>
        <source>%1 eina su --mqtt</source>
        <translation>%1 goes with --mqtt</translation>
    </message>
    <message>
        <source>%1: failo %2 nėra arba jo negalima perskaityti</source>
        <translation>%1: the file %2 does not exist or cannot be read</translation>
    </message>
    <message>
        <source>--mqtt-cert ir --mqtt-key nurodomi kartu</source>
        <translation>--mqtt-cert and --mqtt-key are given together</translation>
    </message>
    <message>
        <source>programos sertifikatas tik per TLS: nurodykite ir --mqtt-ca</source>
        <translation>the program&apos;s certificate only over TLS: give --mqtt-ca too</translation>
    </message>
    <message>
        <source>netinkamas --mqtt-user vardas</source>
        <translation>invalid --mqtt-user name</translation>
    </message>
    <message>
        <source>slaptažodis be vartotojo vardo: nurodykite --mqtt-user</source>
        <translation>a password without a user name: give --mqtt-user</translation>
    </message>
    <message>
        <source>--mqtt-discovery-prefix eina su --mqtt-discovery</source>
        <translation>--mqtt-discovery-prefix goes with --mqtt-discovery</translation>
    </message>
    <message>
        <source>netinkamas --mqtt-discovery-prefix „%1“: temos lygiai be +, # ir tuščių</source>
        <translation>invalid --mqtt-discovery-prefix “%1”: topic levels without +, # and empty ones</translation>
    </message>
</context>
<context>
    <name>MqttPublisher</name>
    <message>
        <source>netinkamas MQTT brokerio prievadas „%1“</source>
        <translation>not a usable MQTT broker port &apos;%1&apos;</translation>
    </message>
    <message>
        <source>netinkamas MQTT brokerio adresas „%1“</source>
        <translation>not a usable MQTT broker address &apos;%1&apos;</translation>
    </message>
    <message>
        <source>nepavyko paruošti MQTT kliento</source>
        <translation>could not prepare the MQTT client</translation>
    </message>
    <message>
        <source>MQTT biblioteka neįkelta: %1</source>
        <translation>MQTT library not loaded: %1</translation>
    </message>
    <message>
        <source>brokeris atmetė ryšį (jo prievadas uždarytas: ar brokeris veikia?)</source>
        <translation>the broker refused the connection (its port is closed: is the broker running?)</translation>
    </message>
    <message>
        <source>brokeris nutraukė ryšį</source>
        <translation>the broker closed the connection</translation>
    </message>
    <message>
        <source>brokeris neatsako (baigėsi laukimo laikas)</source>
        <translation>the broker does not answer (timed out)</translation>
    </message>
    <message>
        <source>brokerio adresas nepasiekiamas</source>
        <translation>the broker&apos;s address is unreachable</translation>
    </message>
    <message>
        <source>ryšys su brokeriu nutrūko</source>
        <translation>the connection to the broker was lost</translation>
    </message>
    <message>
        <source>brokeris atsakė ne pagal MQTT protokolą (ar tai MQTT brokeris?)</source>
        <translation>the broker did not answer in the MQTT protocol (is it an MQTT broker?)</translation>
    </message>
    <message>
        <source>brokeris nustojo atsakyti</source>
        <translation>the broker stopped answering</translation>
    </message>
    <message>
        <source>brokerio adreso nepavyko rasti</source>
        <translation>the broker&apos;s address could not be found</translation>
    </message>
    <message>
        <source>neprisijungta prie brokerio</source>
        <translation>not connected to the broker</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą: nepalaiko šios MQTT versijos</source>
        <translation>the broker refused the connection: it does not support this MQTT version</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą: netinka kliento vardas</source>
        <translation>the broker refused the connection: the client id is not accepted</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą: šiuo metu nepasiekiamas</source>
        <translation>the broker refused the connection: it is unavailable now</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą (kodas %1)</source>
        <translation>the broker refused the connection (code %1)</translation>
    </message>
    <message>
        <source>brokeris neatsako</source>
        <translation>the broker does not answer</translation>
    </message>
    <message>
        <source>slaptažodžio failas %1: %2</source>
        <translation>password file %1: %2</translation>
    </message>
    <message>
        <source>slaptažodžio failą %1 gali skaityti ar keisti ne tik jo savininkas: leiskite jį skaityti tik sau (chmod 600 %1)</source>
        <translation>the password file %1 can be read or changed by others than its owner: let only yourself read it (chmod 600 %1)</translation>
    </message>
    <message>
        <source>slaptažodžio failas %1 tuščias</source>
        <translation>the password file %1 is empty</translation>
    </message>
    <message>
        <source>TLS ryšys nepavyko: brokerio sertifikato nepasirašė nurodyta įstaiga (--mqtt-ca), jis neatitinka adreso, brokeris netiki programos sertifikatu, arba šiuo prievadu TLS nelaukiama</source>
        <translation>the TLS connection failed: the broker&apos;s certificate is not signed by the authority given (--mqtt-ca), does not match the address, the broker does not trust the program&apos;s certificate, or this port does not expect TLS</translation>
    </message>
    <message>
        <source>brokeris nepriėmė vartotojo vardo ar slaptažodžio</source>
        <translation>the broker did not accept the user name or password</translation>
    </message>
    <message>
        <source>Patikrinkite --mqtt-user ir slaptažodį (--mqtt-password-file arba MV3_MQTT_PASSWORD).</source>
        <translation>Check --mqtt-user and the password (--mqtt-password-file or MV3_MQTT_PASSWORD).</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą: neteisingas vartotojo vardas ar slaptažodis.</source>
        <translation>the broker refused the connection: wrong user name or password.</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą: neleidžiama be vartotojo vardo ir slaptažodžio. Nurodykite --mqtt-user ir slaptažodį.</source>
        <translation>the broker refused the connection: not allowed without a user name and password. Give --mqtt-user and the password.</translation>
    </message>
    <message>
        <source>brokeris atmetė prisijungimą: neleidžiama (neteisingas vartotojo vardas ar slaptažodis, arba šiam vartotojui jungtis draudžiama).</source>
        <translation>the broker refused the connection: not authorised (wrong user name or password, or this user may not connect).</translation>
    </message>
    <message>
        <source>TLS ryšys nepavyko: brokerio sertifikato nepasirašė --mqtt-ca įstaiga arba jis išduotas ne šiam adresui (patikrinkite --mqtt-ca ir --mqtt adresą)</source>
        <translation>the TLS connection failed: the broker&apos;s certificate is not signed by the --mqtt-ca authority or was issued for another address (check --mqtt-ca and the --mqtt address)</translation>
    </message>
    <message>
        <source>TLS ryšys nepavyko: brokeris reikalauja programos sertifikato (nurodykite --mqtt-cert ir --mqtt-key)</source>
        <translation>the TLS connection failed: the broker asks for the program&apos;s certificate (give --mqtt-cert and --mqtt-key)</translation>
    </message>
    <message>
        <source>TLS ryšys nepavyko: brokeris netiki programos sertifikatu (--mqtt-cert)</source>
        <translation>the TLS connection failed: the broker does not trust the program&apos;s certificate (--mqtt-cert)</translation>
    </message>
    <message>
        <source>TLS nustatymai netinka: %1 (patikrinkite --mqtt-ca, --mqtt-cert ir --mqtt-key failus)</source>
        <translation>the TLS settings cannot be used: %1 (check the --mqtt-ca, --mqtt-cert and --mqtt-key files)</translation>
    </message>
    <message>
        <source>Skaitiklis %1 (%2) %3</source>
        <translation>Meter %1 (%2) %3</translation>
    </message>
</context>
<context>
    <name>ProfileFiles</name>
    <message>
        <source>„%1“ (keitiklis pateikė netinkamą skaitiklių kiekį %2)</source>
        <translation>“%1” (the converter gave an impossible meter count, %2)</translation>
    </message>
    <message>
        <source>„%1“ (keitiklis pateikė netinkamą reikšmę: %2)</source>
        <translation>“%1” (the converter gave an impossible value: %2)</translation>
    </message>
    <message>
        <source>„%1“ (neperskaityta šiuo ryšiu)</source>
        <translation>“%1” (not read on this link)</translation>
    </message>
    <message>
        <source>„%1“ (%2)</source>
        <translation>“%1” (%2)</translation>
    </message>
    <message>
        <source>Nėra ką išsaugoti</source>
        <translation>Nothing to save</translation>
    </message>
    <message>
        <source>Šiuo ryšiu iš keitiklio dar nieko neperskaityta. Prisijunkite prie keitiklio ir spauskite „Nuskaityti visą konfigūraciją“.</source>
        <translation>Nothing has been read from the converter on this link yet. Connect to the converter and press “Read whole configuration”.</translation>
    </message>
    <message>
        <source>Išsaugoti profilį be kai kurių dalių?</source>
        <translation>Save the profile without some of its parts?</translation>
    </message>
    <message>
        <source>Į failą nepateks: %1. Norėdami pirma perskaityti visą konfigūraciją, spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“.</source>
        <translation>Left out of the file: %1. To read the whole configuration first, press “No”, then “Read whole configuration”.</translation>
    </message>
    <message>
        <source>Išsaugoti keitiklio profilį</source>
        <translation>Save converter profile</translation>
    </message>
    <message>
        <source>Keitiklio profilis (*.json)</source>
        <translation>Converter profile (*.json)</translation>
    </message>
    <message>
        <source>Profilio į failą „%1“ įrašyti nepavyko</source>
        <translation>Could not write the profile to the file “%1”</translation>
    </message>
    <message>
        <source>Profilis išsaugotas į %1 (%2)</source>
        <translation>Profile saved to %1 (%2)</translation>
    </message>
    <message>
        <source>Profilis dar įrašomas</source>
        <translation>A profile is still being written</translation>
    </message>
    <message>
        <source>Palaukite, kol bus parodyta įrašymo ataskaita, tada įkelkite kitą profilį.</source>
        <translation>Wait until the write&apos;s report is shown, then load another profile.</translation>
    </message>
    <message>
        <source>Įkelti keitiklio profilį</source>
        <translation>Load converter profile</translation>
    </message>
    <message>
        <source>Keitiklio profilis (*.json);;Visi failai (*)</source>
        <translation>Converter profile (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>Profilio „%1“ įkelti nepavyko</source>
        <translation>Could not load the profile “%1”</translation>
    </message>
    <message>
        <source> Šio keitiklio versija šiuo ryšiu dar neperskaityta, todėl laikoma, kad jis talpina %1 skaitiklių; nuskaitykite konfigūraciją ir įkelkite profilį dar kartą.</source>
        <translation> This converter&apos;s version has not been read on this link yet, so it is taken to hold %1 meters; read the configuration and load the profile again.</translation>
    </message>
    <message>
        <source>Profilis „%1“ netinka šiam keitikliui</source>
        <translation>The profile “%1” does not fit this converter</translation>
    </message>
    <message>
        <source>Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); keitiklis neatsako, todėl į jį nieko neįrašyta</source>
        <translation>Profile “%1” loaded onto the page (values in blue); the converter does not answer, so nothing was written to it</translation>
    </message>
    <message>
        <source>Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); įrašyti jį visą galima tik perskaičius šio keitiklio konfigūraciją</source>
        <translation>Profile “%1” loaded onto the page (values in blue); it can be written as a whole only after this converter&apos;s configuration was read</translation>
    </message>
    <message>
        <source>Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); jame tik Modbus adresas, kurio per TCP/IP visas profilis neįrašo</source>
        <translation>Profile “%1” loaded onto the page (values in blue); it holds only the Modbus address, which a whole-profile write over TCP/IP leaves out</translation>
    </message>
    <message>
        <source>Bus įrašyta: %1.</source>
        <translation>To be written: %1.</translation>
    </message>
    <message>
        <source>Modbus adresas %1 neįrašomas: per TCP/IP ryšys eina keitiklio dabartiniu adresu %2.</source>
        <translation>Modbus address %1 is not written: over TCP/IP the link uses the converter&apos;s present address %2.</translation>
    </message>
    <message>
        <source>Po kiekvienos dalies keitiklio reikšmės perskaitomos, o pabaigoje parodomi visi skirtumai nuo failo. Spauskite „Ne“, jei norite reikšmes tik peržiūrėti.</source>
        <translation>After each part the converter&apos;s values are read back, and at the end every difference from the file is shown. Press “No” to only look at the values.</translation>
    </message>
    <message>
        <source>Profilis išsaugotas iš keitiklio Nr. %1 (versija %2), šis keitiklis Nr. %3 (versija %4).</source>
        <translation>The profile was saved from converter no. %1 (version %2); this converter is no. %3 (version %4).</translation>
    </message>
    <message>
        <source>Įrašyti visą profilį „%1“ į keitiklį?</source>
        <translation>Write the whole profile “%1” to the converter?</translation>
    </message>
    <message>
        <source>Profilis „%1“ įkeltas į puslapį (mėlynos reikšmės); į keitiklį neįrašytas</source>
        <translation>Profile “%1” loaded onto the page (values in blue); not written to the converter</translation>
    </message>
    <message>
        <source>Profilio įrašymo ataskaita</source>
        <translation>Profile write report</translation>
    </message>
    <message numerus="yes">
        <source>Esamos reikšmės nukopijuotos: eilučių %n (%1)</source>
        <translation>
            <numerusform>Current values copied: %n row (%1)</numerusform>
            <numerusform>Current values copied: %n rows (%1)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Skaitiklių sąrašas nukopijuotas: eilučių %n (%1)</source>
        <translation>
            <numerusform>Meter list copied: %n row (%1)</numerusform>
            <numerusform>Meter list copied: %n rows (%1)</numerusform>
        </translation>
    </message>
    <message>
        <source>Esamas reikšmes į CSV failą</source>
        <translation>Current values to a CSV file</translation>
    </message>
    <message>
        <source>esamos-reiksmes_%1.csv</source>
        <translation>current-values_%1.csv</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašą į CSV failą</source>
        <translation>Meter list to a CSV file</translation>
    </message>
    <message>
        <source>skaitikliai_%1.csv</source>
        <translation>meters_%1.csv</translation>
    </message>
    <message>
        <source>CSV failas (*.csv)</source>
        <translation>CSV file (*.csv)</translation>
    </message>
    <message>
        <source>Failo „%1“ įrašyti nepavyko</source>
        <translation>Could not write the file “%1”</translation>
    </message>
    <message numerus="yes">
        <source>Eilučių %n įrašyta į %1 (%2)</source>
        <translation>
            <numerusform>%n row written to %1 (%2)</numerusform>
            <numerusform>%n rows written to %1 (%2)</numerusform>
        </translation>
    </message>
    <message>
        <source>Skaitiklių sąrašą iš CSV failo</source>
        <translation>Meter list from a CSV file</translation>
    </message>
    <message>
        <source>CSV failas (*.csv);;Visi failai (*)</source>
        <translation>CSV file (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašo iš „%1“ įkelti nepavyko</source>
        <translation>Could not load the meter list from “%1”</translation>
    </message>
    <message>
        <source>Į lentelę įkelta skaitiklių: %1 iš „%2“; į keitiklį jie išsiunčiami mygtuku „Perduoti“</source>
        <translation>Meters loaded into the table: %1 from “%2”; the “Send” button sends them to the converter</translation>
    </message>
    <message>
        <source>Eilutė</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Priežastis</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>Eilutės tekstas</source>
        <translation>Text of the line</translation>
    </message>
    <message numerus="yes">
        <source>Iš „%1“ neįkelta nė vieno skaitiklio: atmesta eilučių %n.</source>
        <translation>
            <numerusform>No meter loaded from “%1”: %n line refused.</numerusform>
            <numerusform>No meter loaded from “%1”: %n lines refused.</numerusform>
        </translation>
    </message>
    <message>
        <source>Iš „%1“ įkelta skaitiklių: %2; atmesta eilučių: %3.</source>
        <translation>Loaded from “%1”: meters %2; lines refused: %3.</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašo importas</source>
        <translation>Meter list import</translation>
    </message>
    <message>
        <source>Atmestos eilutės neatitinka taisyklių, kurias turi atitikti lentelėje įvesta reikšmė.</source>
        <translation>The refused lines break the rules that a value typed into the table must follow.</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas įkeltas iš failo „%1“ ir dar neperduotas į keitiklį: spauskite „Perduoti“.</source>
        <translation>The meter list was loaded from the file “%1” and is not sent to the converter yet: press “Send”.</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas perskaitytas anksčiau, prieš pasikeičiant ryšiui ar keitikliui: dabartinio keitiklio sąrašas gali skirtis.</source>
        <translation>The meter list was read earlier, before the link or the converter changed: the list of the converter now on the link may differ.</translation>
    </message>
    <message>
        <source>Keitiklis pateikė skaitiklių kiekį %1, daugiau nei talpina jo sąrašas: rodomi %2</source>
        <translation>The converter gave a meter count of %1, more than its list holds: %2 are shown</translation>
    </message>
    <message>
        <source>Palaukite, kol bus parodyta įrašymo ataskaita.</source>
        <translation>Wait until the write report is shown.</translation>
    </message>
    <message>
        <source>Profilis neįkeltas</source>
        <translation>No profile loaded</translation>
    </message>
    <message>
        <source>Pirma įkelkite profilį: „Keitiklio profilis“ → „Įkelti iš failo“.</source>
        <translation>Load a profile first: “Converter profile” → “Load from file”.</translation>
    </message>
    <message>
        <source>Profilis „%1“ įkeltas; keitiklis jau laiko tai, kas faile, todėl nieko neįrašyta (%2)</source>
        <translation>Profile “%1” loaded; the converter already holds what the file holds, so nothing was written (%2)</translation>
    </message>
    <message>
        <source>Liks kaip yra, nes keitiklis jau laiko taip, kaip faile: %1.</source>
        <translation>Left as they are, since the converter already holds them as the file does: %1.</translation>
    </message>
    <message>
        <source>indeksas %1: eilutės %2</source>
        <translation>index %1: rows %2</translation>
    </message>
    <message>
        <source>Keli sąrašo skaitikliai turi tą patį indeksą (%1): keitiklyje jie dalytųsi vienu esamų reikšmių bloku.</source>
        <translation>Several meters of the list share an index (%1): in the converter they would share one block of current values.</translation>
    </message>
    <message>
        <source>Įrašyti visą profilį „%1“ į keitiklį, ir tai, ką keitiklis jau laiko?</source>
        <translation>Write the whole profile “%1” to the converter, also what the converter already holds?</translation>
    </message>
    <message>
        <source>Įrašyti profilio „%1“ skirtumus į keitiklį?</source>
        <translation>Write the differences of profile “%1” to the converter?</translation>
    </message>
</context>
<context>
    <name>ProfileTransfer</name>
    <message>
        <source>skaitiklių sąrašas (%1)</source>
        <translation>meter list (%1)</translation>
    </message>
    <message>
        <source>„%1“</source>
        <translation>“%1”</translation>
    </message>
</context>
<context>
    <name>ReadingExport</name>
    <message>
        <source>Keitiklis</source>
        <translation>Converter</translation>
    </message>
    <message>
        <source>Žurnalo failo %1 nėra</source>
        <translation>The log file %1 does not exist</translation>
    </message>
    <message>
        <source>%1 yra pats reikšmių žurnalas: eksportas jį pakeistų tekstu. Nurodykite kitą failą.</source>
        <translation>%1 is the reading log itself: the export would replace it with text. Give another file.</translation>
    </message>
    <message>
        <source>%1 yra duomenų bazė (reikšmių žurnalas?): eksportas jos neperrašys. Nurodykite kitą failą.</source>
        <translation>%1 is a database (a reading log?): the export will not overwrite it. Give another file.</translation>
    </message>
</context>
<context>
    <name>ReadingLog</name>
    <message>
        <source>Nepavyko atidaryti %1: %2</source>
        <translation>Could not open %1: %2</translation>
    </message>
    <message>
        <source>%1 nėra reikšmių žurnalas: failas nebus keičiamas</source>
        <translation>%1 is not a reading log: the file will not be changed</translation>
    </message>
    <message>
        <source>Nėra SQLite tvarkyklės (Qt SQL): reikšmių žurnalas negali būti vedamas</source>
        <translation>No SQLite driver (Qt SQL): the reading log cannot be kept</translation>
    </message>
    <message>
        <source>%1 įrašė naujesnė programos versija: failas nebus keičiamas</source>
        <translation>%1 was written by a newer version of the program: the file will not be changed</translation>
    </message>
    <message>
        <source>Nepavyko paruošti %1: %2</source>
        <translation>Could not prepare %1: %2</translation>
    </message>
    <message>
        <source>Reikšmių žurnalas neatidarytas</source>
        <translation>The reading log is not open</translation>
    </message>
    <message>
        <source>Žurnalo failas nespėja įrašyti: laukia ciklų %1</source>
        <translation>The log file cannot keep up: cycles waiting: %1</translation>
    </message>
    <message>
        <source>Nepavyko atidaryti %1: diskas prijungtas tik skaitymui, o žurnalas turi būti rašomas. Pasirinkite kitą aplanką.</source>
        <translation>Could not open %1: the disk is mounted read-only, and the log must be written. Choose another folder.</translation>
    </message>
    <message>
        <source>Nepavyko sukurti %1: %2</source>
        <translation>Could not create %1: %2</translation>
    </message>
    <message>
        <source>diske nebėra vietos. Atlaisvinkite vietos diske arba pasirinkite kitą žurnalo failą</source>
        <translation>the disk is full. Free some space on the disk or choose another log file</translation>
    </message>
    <message>
        <source>į žurnalo failą rašyti neleidžiama. Leiskite rašyti į failą ir jo aplanką arba pasirinkite kitą žurnalo failą</source>
        <translation>the log file may not be written. Allow writing to the file and its folder or choose another log file</translation>
    </message>
    <message>
        <source>disko klaida rašant (diskas atjungtas ar sugedęs). Patikrinkite diską arba pasirinkite kitą žurnalo failą</source>
        <translation>a disk error while writing (the disk is disconnected or faulty). Check the disk or choose another log file</translation>
    </message>
    <message>
        <source>failo atverti nepavyko. Patikrinkite, ar aplankas yra ir ar į jį galima rašyti</source>
        <translation>the file could not be opened. Check that the folder exists and can be written to</translation>
    </message>
    <message>
        <source>žurnalą užėmė kita programa. Palaukite arba uždarykite programą, kuri jį naudoja</source>
        <translation>another program holds the log. Wait, or close the program that uses it</translation>
    </message>
    <message>
        <source>žurnalo failas sugadintas. Pasirinkite kitą žurnalo failą</source>
        <translation>the log file is damaged. Choose another log file</translation>
    </message>
    <message>
        <source>duomenų bazės klaida. Pasirinkite kitą žurnalo failą</source>
        <translation>a database error. Choose another log file</translation>
    </message>
</context>
<context>
    <name>ReportDialog</name>
    <message>
        <source>Kopijuoti lentelę</source>
        <translation>Copy table</translation>
    </message>
    <message>
        <source>Kopijuoti lentelę į iškarpinę, kad ją būtų galima įklijuoti į skaičiuoklę</source>
        <translation>Copy the table to the clipboard, to paste it into a spreadsheet</translation>
    </message>
    <message>
        <source>Uždaryti</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source> Naudojami numatytieji nustatymai.</source>
        <translation> The default settings are used.</translation>
    </message>
    <message>
        <source>[SERIAL] %1: įrenginio pavadinime yra valdymo simbolių ar sugadintų baitų (arba jis ilgesnis nei 255 ženklai); naudojamas %2.</source>
        <translation>[SERIAL] %1: the device name holds control characters or broken bytes (or is longer than 255 characters); %2 is used.</translation>
    </message>
    <message>
        <source>Aplanko %1 nėra.</source>
        <translation>Folder %1 does not exist.</translation>
    </message>
    <message>
        <source>Vietoje failo yra aplankas ar įrenginys.</source>
        <translation>A folder or a device stands in the file&apos;s place.</translation>
    </message>
    <message>
        <source>Nėra teisės rašyti į šią vietą.</source>
        <translation>No permission to write there.</translation>
    </message>
    <message>
        <source>Rašymas nepavyko (gal pilnas diskas?).</source>
        <translation>Writing failed (is the disk full?).</translation>
    </message>
    <message>
        <source> Nustatymai galioja tik iki programos uždarymo. Kad jie išliktų, paleiskite programą su rašomu failu: &lt;nobr&gt;&lt;code&gt;mv3konfig --config KELIAS/konfig.ini&lt;/code&gt;&lt;/nobr&gt;</source>
        <translation> The settings last only until the program is closed. To keep them, start the program with a file it can write: &lt;nobr&gt;&lt;code&gt;mv3konfig --config PATH/konfig.ini&lt;/code&gt;&lt;/nobr&gt;</translation>
    </message>
    <message>
        <source>nustatyta aplinkos kintamuoju MV3_READ_ONLY</source>
        <translation>set by the environment variable MV3_READ_ONLY</translation>
    </message>
    <message>
        <source>nustatyta sisteminiame nustatymų faile %1</source>
        <translation>set in the system-wide settings file %1</translation>
    </message>
</context>
<context>
    <name>TAdvStringGrid</name>
    <message>
        <source>tik skaitmenys</source>
        <translation>digits only</translation>
    </message>
    <message numerus="yes">
        <source>ilgesnis nei %n ženkl.</source>
        <translation>
            <numerusform>longer than %n character</numerusform>
            <numerusform>longer than %n characters</numerusform>
        </translation>
    </message>
    <message>
        <source>netinka</source>
        <translation>not accepted</translation>
    </message>
    <message numerus="yes">
        <source>Nepriimta langelių: %n.</source>
        <translation>
            <numerusform>%n cell not taken.</numerusform>
            <numerusform>%n cells not taken.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>… ir dar %n.</source>
        <translation>
            <numerusform>… and %n more.</numerusform>
            <numerusform>… and %n more.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Už lentelės ribų liko langelių: %n.</source>
        <translation>
            <numerusform>%n cell fell outside the table.</numerusform>
            <numerusform>%n cells fell outside the table.</numerusform>
        </translation>
    </message>
    <message>
        <source>„%1“, %2 eilutė: „%3“ – %4</source>
        <translation>“%1”, row %2: “%3” – %4</translation>
    </message>
    <message>
        <source>„%1“, %2 eilutė – %3</source>
        <translation>“%1”, row %2 – %3</translation>
    </message>
    <message>
        <source>Įklijuoti</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Išvalyti langelius</source>
        <translation>Clear cells</translation>
    </message>
    <message>
        <source>Įterpti eilutes</source>
        <translation>Insert rows</translation>
    </message>
    <message>
        <source>Pašalinti eilutes</source>
        <translation>Remove rows</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Dalis nustatymų iš %1 nenaudojama</source>
        <translation>Some settings from %1 are not used</translation>
    </message>
    <message>
        <source>
Pataisykite failą ir paleiskite programą iš naujo.</source>
        <translation>
Correct the file and start the program again.</translation>
    </message>
    <message>
        <source>Nustatymai neįrašyti į %1</source>
        <translation>Settings not written to %1</translation>
    </message>
    <message>
        <source>Nepavyko įrašyti nustatymų į failą %1</source>
        <translation>Could not write the settings to the file %1</translation>
    </message>
    <message>
        <source>MV-3 konfigūravimas</source>
        <translation>MV-3 configuration</translation>
    </message>
    <message>
        <source>Nėra ryšio su MV-3</source>
        <translation>No link to MV-3</translation>
    </message>
    <message>
        <source>Esamos reikšmės</source>
        <translation>Current values</translation>
    </message>
    <message>
        <source>Konfigūravimas</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Skaitiklių paieška</source>
        <translation>Meter search</translation>
    </message>
    <message>
        <source>Diagnostika</source>
        <translation>Diagnostics</translation>
    </message>
    <message>
        <source>Skaitiklių kiekis</source>
        <translation>Number of meters</translation>
    </message>
    <message>
        <source>Perduoti</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>Ryšio su skaitikliais parametrai</source>
        <translation>Meter line parameters</translation>
    </message>
    <message>
        <source>Greitis</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Paritetas</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>MV-3 perleidimo periodas</source>
        <translation>MV-3 restart period</translation>
    </message>
    <message>
        <source>sek.</source>
        <translation>s</translation>
    </message>
    <message>
        <source>Apklausos laikai</source>
        <translation>Poll times</translation>
    </message>
    <message>
        <source>Nustatyti kas kiek laiko kaupti periodinius duomenis</source>
        <translation>Set how often the periodic data are collected</translation>
    </message>
    <message>
        <source>Apklausos periodas</source>
        <translation>Poll period</translation>
    </message>
    <message>
        <source>Pauzė iki kito skaitiklio</source>
        <translation>Pause before next meter</translation>
    </message>
    <message>
        <source>Perleisti (&quot;Reset&quot;) MV-3</source>
        <translation>Restart (&quot;Reset&quot;) MV-3</translation>
    </message>
    <message>
        <source>Float skaičiaus išdėstymas</source>
        <translation>Float byte order</translation>
    </message>
    <message>
        <source>Nuskaityti visą konfigūraciją</source>
        <translation>Read whole configuration</translation>
    </message>
    <message>
        <source>Nustatyti esamą laiką</source>
        <translation>Set current time</translation>
    </message>
    <message>
        <source>MV-3 ModBus adresas</source>
        <translation>MV-3 Modbus address</translation>
    </message>
    <message>
        <source>Versija</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Numeris:</source>
        <translation>Factory no.:</translation>
    </message>
    <message>
        <source>Tipas</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Šviečia, kai ryšys atidarytas ir keitiklis atsako</source>
        <translation>Lit while the link is open and the converter answers</translation>
    </message>
    <message>
        <source>IP numeris</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>Keitiklio IP adreso %1 skaičius (0–255); galima įklijuoti visą adresą</source>
        <translation>Number %1 of the converter&apos;s IP address (0–255); a whole address can be pasted</translation>
    </message>
    <message>
        <source>Sujungti</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Prisijungti prie keitiklio šiuo IP adresu arba atsijungti</source>
        <translation>Connect to the converter at this IP address, or disconnect</translation>
    </message>
    <message>
        <source>Portas</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Nustatyti kuris COM portas naudojamas</source>
        <translation>Set which COM port is used</translation>
    </message>
    <message>
        <source>Rodyti kompiuterio nuosekliuosius prievadus ir priskirti vieną iš jų pasirinktam COM</source>
        <translation>Show the computer&apos;s serial ports and assign one of them to the chosen COM</translation>
    </message>
    <message>
        <source>Paieškos būsena</source>
        <translation>Search state</translation>
    </message>
    <message>
        <source>Pozicija:</source>
        <translation>Position:</translation>
    </message>
    <message>
        <source>Komanda:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>Rasta:</source>
        <translation>Found:</translation>
    </message>
    <message>
        <source>Atlikti paiešką</source>
        <translation>Run search</translation>
    </message>
    <message>
        <source>Fiksuoti surastus</source>
        <translation>Adopt found</translation>
    </message>
    <message>
        <source>MBUS ryšio statistika</source>
        <translation>M-Bus link statistics</translation>
    </message>
    <message>
        <source>Priimta teisingai:</source>
        <translation>Received correctly:</translation>
    </message>
    <message>
        <source>Priimta su klaidomis:</source>
        <translation>Received with errors:</translation>
    </message>
    <message>
        <source>Negauta atsakymų</source>
        <translation>Answers missing</translation>
    </message>
    <message>
        <source>Klaida</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Patvirtinkite</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Taip</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Ne</source>
        <translation>No</translation>
    </message>
    <message>
        <source>IP adresas nepilnas</source>
        <translation>IP address incomplete</translation>
    </message>
    <message>
        <source>Įveskite visus keturis keitiklio IP adreso skaičius (kiekvienas nuo 0 iki 255), tada spauskite „Sujungti“.</source>
        <translation>Enter all four numbers of the converter&apos;s IP address (each from 0 to 255), then press “Connect”.</translation>
    </message>
    <message>
        <source>Adapteris vėl prijungtas %1; skaitoma konfigūracija</source>
        <translation>Adapter plugged in again %1; reading the configuration</translation>
    </message>
    <message>
        <source>%1 atjungtas; bandoma atidaryti kas %2 s</source>
        <translation>%1 unplugged; trying to open it every %2 s</translation>
    </message>
    <message>
        <source>%1 nėra; bandoma atidaryti kas %2 s</source>
        <translation>%1 is missing; trying to open it every %2 s</translation>
    </message>
    <message>
        <source>Prievadas %1 dingo: adapteris greičiausiai ištrauktas. Prijunkite jį vėl; programa bando atidaryti prievadą kas %2 s ir tada vėl nuskaitys konfigūraciją.</source>
        <translation>Port %1 has gone: the adapter was most likely pulled out. Plug it in again; the program tries to open the port every %2 s and then reads the configuration again.</translation>
    </message>
    <message>
        <source>Prievado %1 nėra. Prijunkite USB–RS485 adapterį (programa bando atidaryti prievadą kas %2 s) arba pasirinkite kitą COM prievadą; mygtukas „…“ šalia prievadų parodo esamus ir leidžia priskirti vieną iš jų.</source>
        <translation>Port %1 does not exist. Plug in the USB–RS485 adapter (the program tries to open the port every %2 s) or choose another COM port; the “…” button beside the ports lists those present and lets you assign one of them.</translation>
    </message>
    <message>
        <source>Nėra teisės atidaryti %1. Įtraukite naudotoją į grupę „%2“: %3, tada atsijunkite ir vėl prisijunkite prie kompiuterio.</source>
        <translation>No permission to open %1. Add the user to the group “%2”: %3, then log out and log in to the computer again.</translation>
    </message>
    <message>
        <source>Nėra teisės atidaryti %1. Uždarykite kitas programas, kurios galėtų jį naudoti, arba pasirinkite kitą COM prievadą.</source>
        <translation>No permission to open %1. Close other programs that may be using it, or choose another COM port.</translation>
    </message>
    <message>
        <source>Prievadą %1 jau naudoja kita programa. Uždarykite ją arba pasirinkite kitą COM prievadą.</source>
        <translation>Port %1 is already used by another program. Close it or choose another COM port.</translation>
    </message>
    <message>
        <source>Prievado %1 atidaryti nepavyko (%2). Patikrinkite adapterį arba pasirinkite kitą COM prievadą.</source>
        <translation>Port %1 could not be opened (%2). Check the adapter or choose another COM port.</translation>
    </message>
    <message>
        <source>Blogas portas COM%1</source>
        <translation>Bad port COM%1</translation>
    </message>
    <message>
        <source>Atjungti</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>TCP %1:%2, unit %3</source>
        <translation>TCP %1:%2, unit %3</translation>
    </message>
    <message>
        <source>prijungta</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>jungiamasi</source>
        <translation>connecting</translation>
    </message>
    <message>
        <source>neprijungta</source>
        <translation>not connected</translation>
    </message>
    <message>
        <source>atidarytas</source>
        <translation>open</translation>
    </message>
    <message>
        <source>neatidarytas</source>
        <translation>not open</translation>
    </message>
    <message>
        <source>MV-3 konfigūravimas — %1</source>
        <translation>MV-3 configuration — %1</translation>
    </message>
    <message>
        <source>Keitiklis neatsako nuo %1</source>
        <translation>Converter silent since %1</translation>
    </message>
    <message>
        <source>Paskutinis atsakymas %1</source>
        <translation>Last answer %1</translation>
    </message>
    <message>
        <source>Atsakymų dar nebuvo</source>
        <translation>No answer yet</translation>
    </message>
    <message>
        <source>Šios reikšmės įkeltos iš failo „%1“ ir dar neįrašytos į keitiklį.</source>
        <translation>These values were loaded from the file “%1” and are not written to the converter yet.</translation>
    </message>
    <message>
        <source>Šios reikšmės dar neperskaitytos iš keitiklio: rodomos programos pradinės reikšmės.</source>
        <translation>These values have not been read from the converter yet: the program&apos;s start values are shown.</translation>
    </message>
    <message>
        <source>Perskaityta %1, prieš pasikeičiant ryšiui: dabartinio keitiklio reikšmės gali skirtis.</source>
        <translation>Read %1, before the link changed: the values of the converter now on the link may differ.</translation>
    </message>
    <message>
        <source>Grupės „%1“ reikšmės dar nebuvo perskaitytos iš keitiklio. Vis tiek įrašyti rodomas reikšmes?</source>
        <translation>The values of the group “%1” have not been read from the converter yet. Write the values shown anyway?</translation>
    </message>
    <message>
        <source>Rodomos programos pradinės reikšmės, ne keitiklio. Norėdami pirmiau pamatyti keitiklio reikšmes, spauskite „Ne“, tada „Nuskaityti visą konfigūraciją“.</source>
        <translation>The program&apos;s start values are shown, not the converter&apos;s. To see the converter&apos;s values first, press “No”, then “Read whole configuration”.</translation>
    </message>
    <message>
        <source>Nuosekliieji prievadai</source>
        <translation>Serial ports</translation>
    </message>
    <message>
        <source>Šiuo metu COM%1 atidaro %2.
Pasirinkite prievadą, kurį priskirti COM%1:</source>
        <translation>COM%1 opens %2 now.
Choose the port to assign to COM%1:</translation>
    </message>
    <message>
        <source>Nuosekliųjų prievadų nerasta. Prijunkite USB–RS485 adapterį ir atidarykite šį sąrašą dar kartą.</source>
        <translation>No serial ports found. Plug in the USB–RS485 adapter and open this list again.</translation>
    </message>
    <message>
        <source>Priskirti COM%1</source>
        <translation>Assign to COM%1</translation>
    </message>
    <message>
        <source>Atšaukti</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Įrašyti apklausos periodą ir pauzę į keitiklį, tada perskaityti juos iš keitiklio</source>
        <translation>Write the poll period and the pause to the converter, then read them back from it</translation>
    </message>
    <message>
        <source>Įrašyti šį Modbus adresą į keitiklį (ir į nustatymų failą)</source>
        <translation>Write this Modbus address to the converter (and to the settings file)</translation>
    </message>
    <message>
        <source>Įrašyti M-Bus linijos greitį ir paritetą į keitiklį, tada perskaityti juos</source>
        <translation>Write the M-Bus line&apos;s baud rate and parity to the converter, then read them back</translation>
    </message>
    <message>
        <source>Įrašyti perleidimo periodą į keitiklį, tada perskaityti jį</source>
        <translation>Write the restart period to the converter, then read it back</translation>
    </message>
    <message>
        <source>Nusiūsti parametrus į keitiklį</source>
        <translation>Send the parameters to the converter</translation>
    </message>
    <message>
        <source>Perskaityti visus keitiklio nustatymus ir skaitiklių sąrašą</source>
        <translation>Read all of the converter&apos;s settings and its meter list</translation>
    </message>
    <message>
        <source>Paleisti keitiklį iš naujo (programa pirma paklaus)</source>
        <translation>Restart the converter (the program asks first)</translation>
    </message>
    <message>
        <source>Įrašyti pasirinktą float skaičių baitų tvarką į keitiklį</source>
        <translation>Write the chosen float byte order to the converter</translation>
    </message>
    <message>
        <source>Nustatyti keitiklio laikrodį pagal šio kompiuterio laiką</source>
        <translation>Set the converter&apos;s clock to this computer&apos;s time</translation>
    </message>
    <message>
        <source>Pradėti skaitiklių paiešką M-Bus linijoje</source>
        <translation>Start a meter search on the M-Bus line</translation>
    </message>
    <message>
        <source>Įrašyti surastus skaitiklius į keitiklio skaitiklių sąrašą</source>
        <translation>Put the meters found into the converter&apos;s meter list</translation>
    </message>
    <message>
        <source>Meniu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Keitiklio profilis</source>
        <translation>Converter profile</translation>
    </message>
    <message>
        <source>Išsaugoti į failą</source>
        <translation>Save to file</translation>
    </message>
    <message>
        <source>Įrašyti į failą visus iš keitiklio perskaitytus nustatymus ir skaitiklių sąrašą</source>
        <translation>Write all settings read from the converter, and its meter list, to a file</translation>
    </message>
    <message>
        <source>Įkelti iš failo</source>
        <translation>Load from file</translation>
    </message>
    <message>
        <source>Parodyti failo reikšmes konfigūravimo puslapyje ir pasiūlyti jas įrašyti į keitiklį</source>
        <translation>Show the file&apos;s values on the configuration page and offer to write them to the converter</translation>
    </message>
    <message>
        <source>Kopijuoti lentelę</source>
        <translation>Copy table</translation>
    </message>
    <message>
        <source>Kopijuoti esamų reikšmių lentelę į iškarpinę (skaičiuoklei)</source>
        <translation>Copy the current values table to the clipboard (for a spreadsheet)</translation>
    </message>
    <message>
        <source>Eksportuoti į CSV failą</source>
        <translation>Export to CSV file</translation>
    </message>
    <message>
        <source>Įrašyti esamų reikšmių lentelę į CSV failą</source>
        <translation>Write the current values table to a CSV file</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas</source>
        <translation>Meter list</translation>
    </message>
    <message>
        <source>Kopijuoti skaitiklių sąrašą, kaip jis rodomas, į iškarpinę</source>
        <translation>Copy the meter list, as shown, to the clipboard</translation>
    </message>
    <message>
        <source>Įrašyti skaitiklių sąrašą, kaip jis rodomas, į CSV failą</source>
        <translation>Write the meter list, as shown, to a CSV file</translation>
    </message>
    <message>
        <source>Importuoti iš CSV failo</source>
        <translation>Import from CSV file</translation>
    </message>
    <message>
        <source>Įkelti skaitiklių sąrašą iš CSV failo į lentelę; į keitiklį jis išsiunčiamas mygtuku „Perduoti“</source>
        <translation>Load a meter list from a CSV file into the table; the “Send” button sends it to the converter</translation>
    </message>
    <message>
        <source>Versija: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>Numeris: %1</source>
        <translation>Factory no.: %1</translation>
    </message>
    <message>
        <source>Konfigūracija perskaityta ne visa (%1); ji bus skaitoma dar kartą, kai keitiklis atsakys</source>
        <translation>Configuration read incompletely (%1); it will be read again when the converter answers</translation>
    </message>
    <message>
        <source>Konfigūracija perskaityta %1</source>
        <translation>Configuration read %1</translation>
    </message>
    <message>
        <source>išdėstymas %1 vietoj %2</source>
        <translation>byte order %1 instead of %2</translation>
    </message>
    <message>
        <source>adresas %1 vietoj %2</source>
        <translation>address %1 instead of %2</translation>
    </message>
    <message>
        <source>Įrašas nepatikrintas: konfigūracija perskaityta ne visa (%1)</source>
        <translation>Write not checked: configuration read incompletely (%1)</translation>
    </message>
    <message>
        <source>Įrašyta, bet keitiklis laiko kitas reikšmes: %1 (%2)</source>
        <translation>Written, but the converter holds other values: %1 (%2)</translation>
    </message>
    <message>
        <source>Įrašyta ir patikrinta %1</source>
        <translation>Written and checked %1</translation>
    </message>
    <message>
        <source>Perleisti MV-3 dabar?</source>
        <translation>Restart the MV-3 now?</translation>
    </message>
    <message>
        <source>Keitiklis bus paleistas iš naujo: kelias sekundes jis neatsakys ir neapklaus skaitiklių.</source>
        <translation>The converter will restart: for a few seconds it will neither answer nor poll the meters.</translation>
    </message>
    <message>
        <source>%1 vietoj %2</source>
        <translation>%1 instead of %2</translation>
    </message>
    <message>
        <source>Įrašas nepatikrintas: keitiklis neatsakė į patikrinimą (%1)</source>
        <translation>Write not checked: the converter did not answer the check (%1)</translation>
    </message>
    <message>
        <source>Keitiklis neatsakė į įrašą (%1); patikrinkite ryšį ir perduokite dar kartą</source>
        <translation>The converter did not answer the write (%1); check the link and send again</translation>
    </message>
    <message>
        <source>Keitiklis atmetė įrašą į registrą %1: %2 (%3)</source>
        <translation>The converter refused the write to register %1: %2 (%3)</translation>
    </message>
    <message>
        <source>Perleidimo komanda priimta %1; keitiklis pasileidžia iš naujo</source>
        <translation>Restart command accepted %1; the converter is restarting</translation>
    </message>
    <message>
        <source>Skaitiklio indeksas gali būti nuo 0 iki %1</source>
        <translation>A meter index can be 0 to %1</translation>
    </message>
    <message>
        <source>Ilgis turi būti %1</source>
        <translation>The length must be %1</translation>
    </message>
    <message>
        <source>Keitiklis talpina ne daugiau kaip %1 skaitiklių; sąraše yra %2. Sumažinkite skaitiklių kiekį.</source>
        <translation>The converter holds no more than %1 meters; the list has %2. Lower the number of meters.</translation>
    </message>
    <message>
        <source>Paieška nevykdoma</source>
        <translation>No search running</translation>
    </message>
    <message>
        <source>Paieška vykdoma</source>
        <translation>Search running</translation>
    </message>
    <message>
        <source>Paieška atlikta</source>
        <translation>Search finished</translation>
    </message>
    <message>
        <source>Įrašomas profilis „%1“: %2 (%3 iš %4)</source>
        <translation>Writing profile “%1”: %2 (%3 of %4)</translation>
    </message>
    <message>
        <source>Dalies „%1“ įrašymas neužsibaigė per %2 s.</source>
        <translation>Writing the part “%1” did not end within %2 s.</translation>
    </message>
    <message>
        <source>Keitiklis nustojo atsakyti, todėl likusios dalys neįrašytos.</source>
        <translation>The converter stopped answering, so the remaining parts were not written.</translation>
    </message>
    <message>
        <source>neįrašyta</source>
        <translation>not written</translation>
    </message>
    <message>
        <source>Reikšmė</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Faile</source>
        <translation>In the file</translation>
    </message>
    <message>
        <source>Keitiklyje</source>
        <translation>In the converter</translation>
    </message>
    <message>
        <source>Keitiklis dabar laiko tai, kas yra faile „%1“: skirtumų nėra.</source>
        <translation>The converter now holds what the file “%1” has: no differences.</translation>
    </message>
    <message>
        <source>Keitiklis laiko ne viską, kas yra faile „%1“ (skirtumų: %2).</source>
        <translation>The converter does not hold everything the file “%1” has (differences: %2).</translation>
    </message>
    <message>
        <source>Modbus adresas neįrašytas: per TCP/IP ryšys eina keitiklio dabartiniu adresu.</source>
        <translation>Modbus address not written: over TCP/IP the link uses the converter&apos;s present address.</translation>
    </message>
    <message>
        <source>Profilis „%1“ įrašytas ir patikrintas %2</source>
        <translation>Profile “%1” written and checked %2</translation>
    </message>
    <message>
        <source>Profilis „%1“ įrašytas, bet keitiklis laiko kitas reikšmes, skirtumų: %2 (%3)</source>
        <translation>Profile “%1” written, but the converter holds other values, differences: %2 (%3)</translation>
    </message>
    <message>
        <source>Keitiklio profilis faile, lentelių kopijavimas ir eksportas į CSV, skaitiklių sąrašo importas, ryšio žurnalas</source>
        <translation>Converter profile in a file, copying the tables and exporting them to CSV, importing a meter list, traffic log</translation>
    </message>
    <message>
        <source>Ryšio žurnalas</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>Rodyti kiekvieną užklausą su siųstu ir gautu kadru ir tai, kuo ji baigėsi</source>
        <translation>Show every request with the frame sent and received and how it ended</translation>
    </message>
    <message>
        <source>Nepavyko atverti ryšio žurnalo failo %1</source>
        <translation>Could not open the traffic log file %1</translation>
    </message>
    <message>
        <source>Patikrinkite, ar aplankas yra ir ar į jį galima rašyti (%1).</source>
        <translation>Check that the folder exists and can be written to (%1).</translation>
    </message>
    <message>
        <source>Nepavyko rašyti į ryšio žurnalo failą %1</source>
        <translation>Could not write to the traffic log file %1</translation>
    </message>
    <message>
        <source>Rodyti kiekvieną užklausą su siųstu ir gautu kadru ir tai, kuo ji baigėsi (Ctrl+L)</source>
        <translation>Show every request with the frame sent and received and how it ended (Ctrl+L)</translation>
    </message>
    <message>
        <source>Atsakymai atmetami nuo %1</source>
        <translation>Answers refused since %1</translation>
    </message>
    <message>
        <source>Prievadas %1 atidarytas %2; skaitoma konfigūracija</source>
        <translation>Port %1 opened %2; reading the configuration</translation>
    </message>
    <message>
        <source>nėra teisės atidaryti %1: įtraukite naudotoją į grupę „%2“ ir prisijunkite iš naujo; bandoma kas %3 s</source>
        <translation>no permission to open %1: add the user to the group “%2” and log in again; trying every %3 s</translation>
    </message>
    <message>
        <source>nėra teisės atidaryti %1: uždarykite kitas jį naudojančias programas; bandoma kas %2 s</source>
        <translation>no permission to open %1: close other programs that use it; trying every %2 s</translation>
    </message>
    <message>
        <source>%1 naudoja kita programa: uždarykite ją; bandoma kas %2 s</source>
        <translation>%1 is in use by another program: close it; trying every %2 s</translation>
    </message>
    <message>
        <source>%1 neatsidaro; bandoma kas %2 s</source>
        <translation>%1 does not open; trying every %2 s</translation>
    </message>
    <message>
        <source>Ryšys vėl užmegztas %1; skaitoma konfigūracija</source>
        <translation>Connected again %1; reading the configuration</translation>
    </message>
    <message>
        <source>Ryšys su %1 nutrūko %2; jungiamasi iš naujo</source>
        <translation>The connection to %1 broke %2; connecting again</translation>
    </message>
    <message>
        <source>jungiamasi iš naujo</source>
        <translation>connecting again</translation>
    </message>
    <message>
        <source>Atsakymai ateina, bet atmetami: %1 (%2); kiekvieną kadrą rodo ryšio žurnalas</source>
        <translation>Answers come but are refused: %1 (%2); the traffic log shows every frame</translation>
    </message>
    <message>
        <source>Keitiklis nepatvirtino naujo adreso %1: ryšys lieka su adresu %2 (%3)</source>
        <translation>The converter did not confirm the new address %1: the link stays with address %2 (%3)</translation>
    </message>
    <message>
        <source>Nepavyko atverti ryšio žurnalo failo %1: %2</source>
        <translation>Could not open the traffic log file %1: %2</translation>
    </message>
    <message>
        <source>Nepavyko rašyti į ryšio žurnalo failą %1: %2. Į jį daugiau nerašoma.</source>
        <translation>Could not write to the traffic log file %1: %2. Nothing more is written to it.</translation>
    </message>
    <message>
        <source>Nepavyko atverti ryšio žurnalo failo %1: niekas iš jo neskaito. Eilutės bus rašomos, kai atsiras skaitytojas.</source>
        <translation>Could not open the traffic log file %1: nobody reads from it. Lines will be written once a reader appears.</translation>
    </message>
    <message>
        <source>Nepavyko rašyti į ryšio žurnalo failą %1: skaitytojas atsijungė. Eilutės bus rašomos, kai atsiras naujas.</source>
        <translation>Could not write to the traffic log file %1: its reader went away. Lines will be written once a new one appears.</translation>
    </message>
    <message>
        <source>Ryšio žurnalo failo %1 skaitytojas nespėja skaityti: dalis eilučių praleista.</source>
        <translation>The reader of the traffic log file %1 cannot keep up: some lines were skipped.</translation>
    </message>
    <message>
        <source>Prijungtas kitas keitiklis (%1, numeris %2); jo konfigūracija skaitoma iš naujo</source>
        <translation>Another converter is connected (%1, factory no. %2); reading its configuration anew</translation>
    </message>
    <message>
        <source>Keitiklis atmetė skaitiklių sąrašą (registras %1: %2); jis laiko %3 iš %4 įrašų kaip išsiųsta, skaitiklių kiekis %5 (%6)</source>
        <translation>The converter refused the meter list (register %1: %2); it holds %3 of %4 entries as sent, meter count %5 (%6)</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas įrašytas ne visas: keitiklis laiko %1 iš %2 įrašų kaip išsiųsta, skaitiklių kiekis %3 (%4)</source>
        <translation>The meter list was written in part: the converter holds %1 of %2 entries as sent, meter count %3 (%4)</translation>
    </message>
    <message>
        <source>Keitiklis atmetė skaitiklių sąrašą (registras %1: %2); patikrinti nepavyko, patvirtinta įrašų %3 iš %4 (%5)</source>
        <translation>The converter refused the meter list (register %1: %2); it could not be checked, entries confirmed: %3 of %4 (%5)</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas nepatikrintas: keitiklis neatsakė į patikrinimą; patvirtinta įrašų %1 iš %2 (%3)</source>
        <translation>Meter list not checked: the converter did not answer the check; entries confirmed: %1 of %2 (%3)</translation>
    </message>
    <message numerus="yes">
        <source>%n skaitiklių</source>
        <translation>
            <numerusform>%n meter</numerusform>
            <numerusform>%n meters</numerusform>
        </translation>
    </message>
    <message>
        <source>kaip faile: %1 iš %2</source>
        <translation>as in the file: %1 of %2</translation>
    </message>
    <message>
        <source>nepatikrinta; keitiklis patvirtino įrašų %1 iš %2</source>
        <translation>not checked; the converter confirmed %1 of %2 entries</translation>
    </message>
    <message>
        <source>Įrašymas baigtas %1; nė viena dalis nepatikrinta kaip įrašyta.</source>
        <translation>Writing ended %1; no part was checked as written.</translation>
    </message>
    <message>
        <source>Įrašymas baigtas %1; įrašyta ir patikrinta: %2.</source>
        <translation>Writing ended %1; written and checked: %2.</translation>
    </message>
    <message>
        <source>Uždaryti programą neperdavus pakeitimų į keitiklį?</source>
        <translation>Close the program without sending the changes to the converter?</translation>
    </message>
    <message>
        <source>Pakeista, bet dar neperduota: %1. Uždarius programą šie pakeitimai bus prarasti; spauskite „Ne“, kad galėtumėte juos perduoti.</source>
        <translation>Changed but not yet sent: %1. Closing the program loses these changes; press “No” to send them first.</translation>
    </message>
    <message>
        <source>Nuskaityti konfigūraciją iš keitiklio ir atmesti neperduotus pakeitimus?</source>
        <translation>Read the configuration from the converter and discard the changes not sent?</translation>
    </message>
    <message>
        <source>Pakeista, bet dar neperduota į keitiklį: %1. Spauskite „Ne“, jei norite juos palikti ir pirma perduoti.</source>
        <translation>Changed but not yet sent to the converter: %1. Press “No” to keep them and send them first.</translation>
    </message>
    <message>
        <source>Pakeisti skaitiklių kiekį ir atmesti neperduotus lentelės pakeitimus?</source>
        <translation>Change the number of meters and discard the table changes not sent?</translation>
    </message>
    <message>
        <source>Lentelė bus parodyta iš naujo pagal išsaugotą sąrašą, todėl įvesti, bet dar neperduoti langeliai eilutėse %1 bus prarasti. Spauskite „Ne“, kad kiekis liktų %2.</source>
        <translation>The table will be shown again from the stored list, so the cells typed but not yet sent will be lost (rows: %1). Press “No” to keep the number at %2.</translation>
    </message>
    <message>
        <source>Keitiklio sąraše dabar skaitiklių: %1; paieška rado skaitiklių: %2.</source>
        <translation>Meters in the converter&apos;s list now: %1; meters found by the search: %2.</translation>
    </message>
    <message>
        <source>Keitiklio sąrašas šiuo ryšiu dar neperskaitytas; paieška rado skaitiklių: %1.</source>
        <translation>The converter&apos;s list has not been read on this link yet; meters found by the search: %1.</translation>
    </message>
    <message>
        <source>Keitiklis gali suteikti skaitikliams naujus indeksus, todėl jų esamų reikšmių blokai gali persikelti.</source>
        <translation>The converter may give the meters new indexes, so their blocks of current values may move.</translation>
    </message>
    <message>
        <source>Paieška nerado nė vieno skaitiklio: keitiklio sąrašas gali likti tuščias.</source>
        <translation>The search found no meter: the converter&apos;s list may be left empty.</translation>
    </message>
    <message>
        <source>Neperduoti skaitiklių sąrašo pakeitimai bus atmesti.</source>
        <translation>The changes to the meter list not yet sent will be discarded.</translation>
    </message>
    <message>
        <source>Pakeisti keitiklio skaitiklių sąrašą surastais skaitikliais?</source>
        <translation>Replace the converter&apos;s meter list with the meters found?</translation>
    </message>
    <message>
        <source>Tendencijos…</source>
        <translation>Trends…</translation>
    </message>
    <message>
        <source>Rodyti šio skaitiklio šios reikšmės kitimą laiko grafike</source>
        <translation>Show how this value of this meter changes, on a time chart</translation>
    </message>
    <message>
        <source>Eksportuoti žurnalą…</source>
        <translation>Export log…</translation>
    </message>
    <message>
        <source>Įrašyti pasirinkto laikotarpio ir skaitiklių reikšmes iš žurnalo į CSV failą</source>
        <translation>Write the readings of the chosen period and meters from the log to a CSV file</translation>
    </message>
    <message>
        <source>Keitiklio Modbus TCP prievadas (dažniausiai 502); galioja nuo kito prisijungimo</source>
        <translation>The converter&apos;s Modbus TCP port (usually 502); takes effect from the next connection</translation>
    </message>
    <message>
        <source>Keitiklio Modbus adresas (unit id), kuriuo jis klausiamas per TCP/IP; galioja nuo kitos užklausos</source>
        <translation>The converter&apos;s Modbus address (unit id) it is asked by over TCP/IP; takes effect from the next request</translation>
    </message>
    <message>
        <source>Prievadas</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Unit ID</source>
        <translation>Unit ID</translation>
    </message>
    <message>
        <source>COM%1 → %2, %3, slave %4</source>
        <translation>COM%1 → %2, %3, slave %4</translation>
    </message>
    <message>
        <source>Negalimas sujungimas su %1  Klaida: %2</source>
        <translation>Cannot connect to %1  Error: %2</translation>
    </message>
    <message>
        <source>%1: prievadas dingo %2, adapteris greičiausiai ištrauktas. Prijunkite jį vėl; programa bando atidaryti prievadą kas %3 s.</source>
        <translation>%1: the port disappeared %2, the adapter was most likely unplugged. Plug it in again; the program tries to open the port every %3 s.</translation>
    </message>
    <message>
        <source>%1: atsakymai ateina, bet atmetami (%2) nuo %3. Kiekvieną kadrą rodo ryšio žurnalas.</source>
        <translation>%1: answers come but are rejected (%2) since %3. The traffic log shows every frame.</translation>
    </message>
    <message>
        <source>%1: šiuo Modbus adresu (unit id %2) niekas neatsako. Jei keitiklio adresas kitas, įveskite jį lauke „Unit ID“ žemiau (dažnai tai 1; adresą rodo per RTU perskaityta konfigūracija) arba spauskite „Atjungti“.</source>
        <translation>%1: nothing answers at this Modbus address (unit id %2). If the converter&apos;s address is another, enter it in the &quot;Unit ID&quot; field below (often it is 1; a configuration read over RTU shows the address) or press &quot;Disconnect&quot;.</translation>
    </message>
    <message>
        <source>%1: keitiklis neatsako nuo %2. Programa klausia toliau; „Atjungti“ grąžina puslapius.</source>
        <translation>%1: the converter has not answered since %2. The program keeps asking; &quot;Disconnect&quot; brings the pages back.</translation>
    </message>
    <message>
        <source>%1: keitiklis neatsako nuo %2. Patikrinkite laidus, ar pasirinktas tas prievadas ir ar keitiklio prievado greitis ir paritetas tokie patys.</source>
        <translation>%1: the converter has not answered since %2. Check the wires, that the right port is chosen and that the converter&apos;s port speed and parity are the same.</translation>
    </message>
    <message>
        <source>ryšys nutrūko (%1); jungiamasi iš naujo po %2 s</source>
        <translation>connection lost (%1); connecting again in %2 s</translation>
    </message>
    <message>
        <source>keitiklis atsako lėtai (per %1 s)</source>
        <translation>the converter answers slowly (in %1 s)</translation>
    </message>
    <message>
        <source>Adapteris dingo %1</source>
        <translation>Adapter gone %1</translation>
    </message>
    <message>
        <source>ne data (%1)</source>
        <translation>not a date (%1)</translation>
    </message>
    <message>
        <source>Keitiklis pateikė kodą, kurio nėra tarp pasirinkimų (%1): nė vienas nepažymėtas, „Perduoti“ grąžintų tą patį kodą</source>
        <translation>The converter gave a code that is not among the choices (%1): none is selected, &quot;Send&quot; would write the same code back</translation>
    </message>
    <message>
        <source>Keitiklis pateikė reikšmę už leistinų ribų (%1): rodoma artimiausia leistina, ją ir įrašytų „Perduoti“</source>
        <translation>The converter gave a value outside the allowed range (%1): the nearest allowed one is shown, and &quot;Send&quot; would write it</translation>
    </message>
    <message>
        <source>Keitiklis neatsako nuo %1: rodomos paskutinės gautos reikšmės.</source>
        <translation>The converter has not answered since %1: the last values received are shown.</translation>
    </message>
    <message>
        <source>Laikas perskaitytas prieš keitikliui nustojant atsakyti (%1); jis nebeeina.</source>
        <translation>Time read before the converter stopped answering (%1); it no longer runs.</translation>
    </message>
    <message>
        <source>Keitiklio laikrodis rodo ne datą (%1): spauskite „Nustatyti esamą laiką“</source>
        <translation>The converter&apos;s clock shows no date (%1): press &quot;Set current time&quot;</translation>
    </message>
    <message>
        <source>Keitiklis atmetė paieškos pradžią: %1 (%2)</source>
        <translation>The converter refused the start of the search: %1 (%2)</translation>
    </message>
    <message>
        <source>Keitiklis neatsakė į paieškos pradžią (%1); spauskite „Atlikti paiešką“ dar kartą</source>
        <translation>The converter did not answer the start of the search (%1); press &quot;Run search&quot; again</translation>
    </message>
    <message>
        <source>Į failą daugiau nerašoma. %1</source>
        <translation>Nothing more is written to the file. %1</translation>
    </message>
    <message>
        <source>Įrašymas nepateko į įrašymų žurnalą: %1</source>
        <translation>The write did not go into the audit log: %1</translation>
    </message>
    <message>
        <source>Įrašymų į keitiklį žurnalas nerašomas</source>
        <translation>The audit log of writes to the converter is not being written</translation>
    </message>
    <message>
        <source>%1

Įrašymai į keitiklį vyksta, bet lieka neužrašyti. Pataisykite žurnalo vietą (MV3_AUDIT_LOG) arba atlaisvinkite vietos diske.</source>
        <translation>%1

Writes to the converter go on but are not recorded. Fix the log&apos;s place (MV3_AUDIT_LOG) or free some disk space.</translation>
    </message>
    <message>
        <source>Ne visus langelius lentelė priėmė</source>
        <translation>The table did not take every cell</translation>
    </message>
    <message>
        <source>Eilutė %1, stulpelis „%2“: įvesta „%3“ (ženklų: %4).</source>
        <translation>Row %1, column “%2”: typed “%3” (characters: %4).</translation>
    </message>
    <message>
        <source>Ryšį nustato keitiklių sąrašas (inventorius); čia jo keisti negalima.</source>
        <translation>The converter list (the inventory) sets the link; it cannot be changed here.</translation>
    </message>
    <message>
        <source>Keitiklių sąrašas…</source>
        <translation>Converter list…</translation>
    </message>
    <message>
        <source>Atidaryti inventoriaus CSV failą (tą patį, kurį skaito mv3ctl): visi jo keitikliai vienoje gyvoje lentelėje</source>
        <translation>Open an inventory CSV file (the one mv3ctl reads): all its converters in one live table</translation>
    </message>
    <message>
        <source>Keitiklių sąrašas</source>
        <translation>Converter list</translation>
    </message>
    <message>
        <source>Inventorius (*.csv);;Visi failai (*)</source>
        <translation>Inventory (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Keitiklių sąrašas neatidarytas</source>
        <translation>Converter list not opened</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Dalis inventoriaus eilučių praleista</source>
        <translation>Some lines of the inventory were skipped</translation>
    </message>
    <message>
        <source>Keitiklis jau laikė tai, kas yra faile „%1“: nieko neįrašyta.</source>
        <translation>The converter already held what file “%1” holds: nothing was written.</translation>
    </message>
    <message>
        <source>Palikta kaip buvo, nes keitiklis jau laikė taip, kaip faile: %1.</source>
        <translation>Left as they were, since the converter already held them as the file does: %1.</translation>
    </message>
    <message>
        <source>Profilis „%1“: keitiklis jau laikė tai, kas faile, nieko neįrašyta (%2)</source>
        <translation>Profile “%1”: the converter already held what the file holds, nothing written (%2)</translation>
    </message>
    <message>
        <source>eil. %1: %2 (įvestas ranka, neperduotas)</source>
        <translation>row %1: %2 (typed by hand, not sent)</translation>
    </message>
    <message>
        <source>eil. %1: %2</source>
        <translation>row %1: %2</translation>
    </message>
    <message>
        <source>ir dar %1</source>
        <translation>and %1 more</translation>
    </message>
    <message>
        <source>Iš sąrašo išeis skaitikliai, kurių paieška nerado: %1.</source>
        <translation>These meters, which the search did not find, leave the list: %1.</translation>
    </message>
    <message>
        <source>Keitiklis atmetė fiksavimą: %1; sąrašas nepakeistas (%2)</source>
        <translation>The converter refused the adoption: %1; list unchanged (%2)</translation>
    </message>
    <message>
        <source>Keitiklis neatsakė į fiksavimą; ką jis laiko, rodo perskaitytas sąrašas (%1)</source>
        <translation>The converter did not answer the adoption; the list read shows what it holds (%1)</translation>
    </message>
    <message>
        <source>Fiksavimas priimtas, bet sąrašas perskaitytas ne visas: spauskite „Nuskaityti visą konfigūraciją“ (%1)</source>
        <translation>Adoption taken, but the list was not read whole: press “Read whole configuration” (%1)</translation>
    </message>
    <message>
        <source>Surasti užfiksuoti: sąraše skaitiklių %1 (%2)</source>
        <translation>Meters found adopted: %1 meters in the list (%2)</translation>
    </message>
    <message>
        <source>%1 ir dar %2</source>
        <translation>%1 and %2 more</translation>
    </message>
    <message>
        <source>Keitiklis neperėmė surastų: %1 (%2)</source>
        <translation>The converter did not take meters found: %1 (%2)</translation>
    </message>
    <message>
        <source>Laikas įrašytas, tikrinamas (%1)</source>
        <translation>Time written, being checked (%1)</translation>
    </message>
    <message>
        <source>Laikas nustatytas ir patikrintas %1</source>
        <translation>Clock set and checked %1</translation>
    </message>
    <message>
        <source>Laikas nenustatytas: keitiklis rodo %1 (%2)</source>
        <translation>Clock not set: the converter shows %1 (%2)</translation>
    </message>
    <message>
        <source>Laikas įrašytas, bet nepatikrintas: laikrodis neperskaitytas (%1)</source>
        <translation>Time written but not checked: the clock was not read (%1)</translation>
    </message>
    <message>
        <source>Įrašyti įkeltą visą</source>
        <translation>Write the loaded one whole</translation>
    </message>
    <message>
        <source>Įrašyti į keitiklį visas įkelto profilio dalis, ir tas, kurias keitiklis jau laiko taip, kaip faile</source>
        <translation>Write every part of the loaded profile to the converter, also those the converter already holds as the file does</translation>
    </message>
    <message>
        <source>RTU per TCP/IP</source>
        <translation>RTU over TCP/IP</translation>
    </message>
    <message>
        <source>Kaip pasiekiamas keitiklis: nuosekliuoju prievadu (Modbus RTU), tinklu (Modbus TCP/IP) ar per nuosekliojo prievado serverį (RTU kadrai TCP ryšiu)</source>
        <translation>How the converter is reached: over a serial port (Modbus RTU), over the network (Modbus TCP/IP) or through a serial device server (RTU frames over TCP)</translation>
    </message>
    <message>
        <source>Keitiklio RTU adresas už prievado serverio (dažniausiai 254); galioja nuo kitos užklausos</source>
        <translation>The converter&apos;s RTU address behind the device server (usually 254); applies from the next request</translation>
    </message>
    <message>
        <source>Nuosekliojo ryšio su keitikliu greitis (bodais), kaip nustatytas keitiklio prievadas</source>
        <translation>The serial line&apos;s speed to the converter (baud), as the converter&apos;s port is set</translation>
    </message>
    <message>
        <source>Nėra</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Lyginis</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>Nelyginis</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>Nuosekliojo ryšio paritetas; visada 8 duomenų bitai ir 1 stop bitas</source>
        <translation>The serial line&apos;s parity; always 8 data bits and 1 stop bit</translation>
    </message>
    <message>
        <source>Kiek milisekundžių laukti keitiklio atsakymo</source>
        <translation>How many milliseconds to wait for the converter&apos;s answer</translation>
    </message>
    <message>
        <source>Laukti, ms</source>
        <translation>Wait, ms</translation>
    </message>
    <message>
        <source>Rasti keitiklį…</source>
        <translation>Find converter…</translation>
    </message>
    <message>
        <source>Išbandyti ryšio nustatymus ir surasti, kuriais keitiklis atsako (tik skaitoma)</source>
        <translation>Try the link settings and find the ones the converter answers with (reads only)</translation>
    </message>
    <message>
        <source>RTU per TCP %1:%2, slave %3</source>
        <translation>RTU over TCP %1:%2, slave %3</translation>
    </message>
    <message>
        <source>RTU adresas</source>
        <translation>RTU address</translation>
    </message>
    <message>
        <source>Įrašas į registrą %1 neišsiųstas: įrankis veikia tik skaitymo režimu (%2)</source>
        <translation>Write to register %1 not sent: the tool is read-only (%2)</translation>
    </message>
    <message>
        <source>Skaitiklių sąrašas neišsiųstas: įrankis veikia tik skaitymo režimu (%1)</source>
        <translation>Meter list not sent: the tool is read-only (%1)</translation>
    </message>
    <message>
        <source> — tik skaitymas</source>
        <translation> — read-only</translation>
    </message>
    <message>
        <source>Tik skaitymo režimas (%1): į keitiklį nieko nerašoma.</source>
        <translation>Read-only mode (%1): nothing is written to the converter.</translation>
    </message>
    <message>
        <source> (tik skaitymas)</source>
        <translation> (read-only)</translation>
    </message>
    <message>
        <source>Tik skaitymo režimas: %1</source>
        <translation>Read-only mode: %1</translation>
    </message>
    <message>
        <source>TLS %1:%2, unit %3, be vaidmens</source>
        <translation>TLS %1:%2, unit %3, no role</translation>
    </message>
    <message>
        <source>TLS %1:%2, unit %3, vaidmuo %4</source>
        <translation>TLS %1:%2, unit %3, role %4</translation>
    </message>
    <message>
        <source>keitiklio konfigūracija šiuo ryšiu</source>
        <translation>the converter&apos;s configuration on this link</translation>
    </message>
    <message>
        <source>M-Bus statistika</source>
        <translation>the M-Bus statistics</translation>
    </message>
    <message>
        <source>esamos reikšmės</source>
        <translation>the current values</translation>
    </message>
    <message>
        <source>Dar nenuskaityta: %1. Atidarius šį langą keitiklis skaitomas dar kartą; kas liks nenuskaityta, ataskaitoje taip ir bus parašyta.</source>
        <translation>Not read yet: %1. The converter is read again as this window opens; whatever stays unread is said so in the report.</translation>
    </message>
    <message>
        <source>Techniko vardas ir pastaba neišsaugoti: %1</source>
        <translation>The technician&apos;s name and note were not saved: %1</translation>
    </message>
    <message>
        <source>Ataskaita…</source>
        <translation>Report…</translation>
    </message>
    <message>
        <source>Paleidimo ataskaita (PDF arba spausdinti): kas nustatyta, perskaityta ir patikrinta šiame keitiklyje, su technikų parašų vietomis</source>
        <translation>Commissioning report (PDF or print): what was set, read and checked on this converter, with room for the signatures</translation>
    </message>
</context>
<context>
    <name>TLineMemo</name>
    <message>
        <source>Iškirpti</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>Kopijuoti</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Įklijuoti</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>Pažymėti viską</source>
        <translation>Select All</translation>
    </message>
</context>
<context>
    <name>TTrafficLogWindow</name>
    <message>
        <source>Pristabdyta: praleista eilučių %1. Rodoma %2 iš %3.</source>
        <translation>Paused: lines passed over: %1. Showing %2 of %3.</translation>
    </message>
    <message>
        <source>Rodoma eilučių: %1 iš %2 (žurnale telpa %3)</source>
        <translation>Lines shown: %1 of %2 (the log holds %3)</translation>
    </message>
    <message>
        <source>Rašoma ir į failą %1</source>
        <translation>Also written to the file %1</translation>
    </message>
    <message>
        <source>Tęsti</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>Pristabdyti</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Pažymėkite eilutes, kurias norite kopijuoti.</source>
        <translation>Select the lines you want to copy.</translation>
    </message>
    <message>
        <source>Nukopijuota eilučių: %1</source>
        <translation>Lines copied: %1</translation>
    </message>
    <message>
        <source>Išsaugoti ryšio žurnalą</source>
        <translation>Save the traffic log</translation>
    </message>
    <message>
        <source>Tekstiniai failai (*.txt *.log)</source>
        <translation>Text files (*.txt *.log)</translation>
    </message>
    <message>
        <source>rysio-zurnalas-%1.txt</source>
        <translation>traffic-log-%1.txt</translation>
    </message>
    <message>
        <source>Nepavyko išsaugoti ryšio žurnalo į failą %1</source>
        <translation>Could not save the traffic log to the file %1</translation>
    </message>
    <message>
        <source>Išsaugota eilučių: %1 (%2)</source>
        <translation>Lines saved: %1 (%2)</translation>
    </message>
    <message>
        <source>Ryšio žurnalas</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>Rodyti:</source>
        <translation>Show:</translation>
    </message>
    <message>
        <source>Kopijuoti</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Kopijuoti pažymėtas eilutes į iškarpinę (Ctrl+C)</source>
        <translation>Copy the selected lines to the clipboard (Ctrl+C)</translation>
    </message>
    <message>
        <source>Išsaugoti į failą…</source>
        <translation>Save to file…</translation>
    </message>
    <message>
        <source>Įrašyti visas žurnalo eilutes į tekstinį failą, kad ir kas rodoma</source>
        <translation>Write every line of the log to a text file, whatever is shown</translation>
    </message>
    <message>
        <source>Išvalyti</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Išmesti visas žurnalo eilutes iš lango</source>
        <translation>Remove every line of the log from the window</translation>
    </message>
    <message>
        <source>Sustabdyti naujų eilučių rodymą; failas, jei jis nurodytas, pildomas toliau</source>
        <translation>Stop showing new lines; the file, if one is given, goes on being written</translation>
    </message>
</context>
<context>
    <name>TWatchRulesDialog</name>
    <message>
        <source>Stebėjimo taisyklės</source>
        <translation>Watch rules</translation>
    </message>
    <message>
        <source>Keitiklio %1 taisyklės. Skaitikliai – eilučių numeriai, pvz. „1, 3-5“ (tuščia – visi). Tuščia „Min“ ar „Max“ – toje pusėje ribos nėra.</source>
        <translation>Rules of converter %1. Meters are row numbers, e.g. &quot;1, 3-5&quot; (empty: all). An empty &quot;Min&quot; or &quot;Max&quot;: no bound on that side.</translation>
    </message>
    <message>
        <source>Taisyklė</source>
        <translation>Rule</translation>
    </message>
    <message>
        <source>Periodų</source>
        <translation>Periods</translation>
    </message>
    <message>
        <source>Reikšmė</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Min</source>
        <translation>Min</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Max</translation>
    </message>
    <message>
        <source>Skaitikliai</source>
        <translation>Meters</translation>
    </message>
    <message>
        <source>Pridėti</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Pašalinti</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Išsaugoti</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Atšaukti</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nėra naujų rodmenų</source>
        <translation>No new readings</translation>
    </message>
    <message>
        <source>Reikšmė už ribų</source>
        <translation>Value out of range</translation>
    </message>
    <message>
        <source> per.</source>
        <translation> per.</translation>
    </message>
    <message>
        <source>visi</source>
        <translation>all</translation>
    </message>
    <message>
        <source>%1 eilutė: skaitiklių numeriai turi būti nuo 1 iki %2, pvz. „1, 3-5“</source>
        <translation>Row %1: meter numbers must be from 1 to %2, e.g. &quot;1, 3-5&quot;</translation>
    </message>
    <message>
        <source>%1 eilutė: ribos turi būti skaičiai</source>
        <translation>Row %1: the bounds must be numbers</translation>
    </message>
    <message>
        <source>%1 eilutė: nurodykite bent vieną ribą</source>
        <translation>Row %1: give at least one bound</translation>
    </message>
    <message>
        <source>%1 eilutė: „Min“ didesnis už „Max“</source>
        <translation>Row %1: &quot;Min&quot; is greater than &quot;Max&quot;</translation>
    </message>
</context>
<context>
    <name>TableText</name>
    <message>
        <source>Failas nėra UTF-8 tekstas. Skaičiuoklėje išsaugokite jį kaip „CSV UTF-8“.</source>
        <translation>The file is not UTF-8 text. Save it from the spreadsheet as “CSV UTF-8”.</translation>
    </message>
    <message>
        <source>Failas nėra tekstas: jame yra nulinių baitų.</source>
        <translation>The file is not text: it holds zero bytes.</translation>
    </message>
    <message>
        <source>Faile per daug eilučių: daugiau kaip %1.</source>
        <translation>The file has too many lines: more than %1.</translation>
    </message>
    <message>
        <source>Kabutės, atidarytos %1 eilutėje, neuždarytos iki failo galo.</source>
        <translation>The quote opened on line %1 is not closed before the end of the file.</translation>
    </message>
</context>
<context>
    <name>TrafficLog</name>
    <message>
        <source>atmesta</source>
        <translation>rejected</translation>
    </message>
    <message>
        <source>praleista: kitos transakcijos kadras (pavėlavęs atsakymas)</source>
        <translation>passed over: frame of another transaction (a late answer)</translation>
    </message>
    <message>
        <source>praleista: atėjo anksčiau, nei galėjo ateiti atsakymas</source>
        <translation>passed over: came before an answer could have</translation>
    </message>
    <message>
        <source>praleista: atėjo, kai atsakymo nebuvo laukiama</source>
        <translation>passed over: came while no answer was awaited</translation>
    </message>
    <message>
        <source>praleista: ne Modbus antraštė, ryšys atkuriamas</source>
        <translation>passed over: not a Modbus header, reconnecting</translation>
    </message>
    <message>
        <source>praleista</source>
        <translation>passed over</translation>
    </message>
    <message>
        <source>neišsiųsta: ryšys neatidarytas</source>
        <translation>not sent: link not open</translation>
    </message>
    <message>
        <source>neišsiųsta: keitiklis neatsako</source>
        <translation>not sent: the converter does not answer</translation>
    </message>
    <message>
        <source>neišsiųsta: užklausų eilė pilna</source>
        <translation>not sent: request queue full</translation>
    </message>
    <message>
        <source>neišsiųsta: netinkama užklausa</source>
        <translation>not sent: invalid request</translation>
    </message>
    <message>
        <source>neišsiųsta</source>
        <translation>not sent</translation>
    </message>
    <message>
        <source>Laikas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Kryptis</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>Adresas</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Funkcija</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>Pradžia</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Kiekis</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>Rezultatas</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>Kadras</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>%1 … (iš viso %2 B)</source>
        <translation>%1 … (%2 B in all)</translation>
    </message>
    <message>
        <source>priimta</source>
        <translation>accepted</translation>
    </message>
    <message>
        <source>išimtis: %1</source>
        <translation>exception: %1</translation>
    </message>
    <message>
        <source>neatsakė per %1 ms</source>
        <translation>no answer within %1 ms</translation>
    </message>
    <message>
        <source>ryšys nutrūko</source>
        <translation>link lost</translation>
    </message>
    <message>
        <source>atmesta: %1</source>
        <translation>rejected: %1</translation>
    </message>
    <message>
        <source>neteisinga kontrolinė suma (CRC)</source>
        <translation>wrong checksum (CRC)</translation>
    </message>
    <message>
        <source>atsakė kito adreso įrenginys</source>
        <translation>a device with another address answered</translation>
    </message>
    <message>
        <source>kito įrenginio numeris (Unit ID)</source>
        <translation>another unit id</translation>
    </message>
    <message>
        <source>per trumpas kadras</source>
        <translation>frame too short</translation>
    </message>
    <message>
        <source>nežinomos funkcijos kadras, jo ilgis nežinomas</source>
        <translation>unknown function, its length cannot be known</translation>
    </message>
    <message>
        <source>ne tos funkcijos atsakymas</source>
        <translation>answer of another function</translation>
    </message>
    <message>
        <source>neteisingas ilgis</source>
        <translation>wrong length</translation>
    </message>
    <message>
        <source>patvirtintas kitas registras ar kiekis</source>
        <translation>another register or count confirmed</translation>
    </message>
    <message>
        <source>pakartotinai skaitant atsakymai nesutapo</source>
        <translation>the answers of the repeated reads did not agree</translation>
    </message>
    <message>
        <source>priimta: patvirtinta pakartotiniu skaitymu</source>
        <translation>accepted: confirmed by reading again</translation>
    </message>
    <message>
        <source>išimtis: %1 (patvirtinta pakartotiniu skaitymu)</source>
        <translation>exception: %1 (confirmed by reading again)</translation>
    </message>
    <message>
        <source>sulaikyta: gal tai pavėlavęs kitos užklausos atsakymas, skaitoma dar kartą</source>
        <translation>held: it may be a late answer to another request; reading again</translation>
    </message>
    <message>
        <source>taisyklė pažeista: %1</source>
        <translation>rule broken: %1</translation>
    </message>
    <message>
        <source>taisyklės vėl laikomasi: %1</source>
        <translation>rule kept again: %1</translation>
    </message>
</context>
<context>
    <name>TrafficLogWindow</name>
    <message>
        <source>Visos eilutės</source>
        <translation>All lines</translation>
    </message>
    <message>
        <source>Tik problemos</source>
        <translation>Problems only</translation>
    </message>
    <message>
        <source>Priimti atsakymai</source>
        <translation>Accepted answers</translation>
    </message>
    <message>
        <source>Išimtys</source>
        <translation>Exceptions</translation>
    </message>
    <message>
        <source>Neatsakytos užklausos</source>
        <translation>Unanswered requests</translation>
    </message>
    <message>
        <source>Atmesti ir praleisti kadrai</source>
        <translation>Rejected and passed-over frames</translation>
    </message>
    <message>
        <source>Neišsiųstos užklausos ir nutrūkęs ryšys</source>
        <translation>Requests not sent and lost links</translation>
    </message>
    <message>
        <source>Kada kadras išsiųstas ar gautas, kada užklausa baigėsi</source>
        <translation>When the frame was sent or received, when the request ended</translation>
    </message>
    <message>
        <source>→ išsiųstas kadras, ← gautas kadras</source>
        <translation>→ frame sent, ← frame received</translation>
    </message>
    <message>
        <source>Įrenginio Modbus adresas (RTU – 254)</source>
        <translation>The device&apos;s Modbus address (RTU: 254)</translation>
    </message>
    <message>
        <source>Modbus funkcija: 3 – skaityti registrus, 16 – rašyti registrus</source>
        <translation>Modbus function: 3 read registers, 16 write registers</translation>
    </message>
    <message>
        <source>Pirmasis registras</source>
        <translation>First register</translation>
    </message>
    <message>
        <source>Registrų kiekis</source>
        <translation>Number of registers</translation>
    </message>
    <message>
        <source>Kuo užklausa baigėsi: priimta, išimtis, neatsakė, atmesta ir kodėl, neišsiųsta</source>
        <translation>How the request ended: accepted, exception, no answer, rejected and why, not sent</translation>
    </message>
    <message>
        <source>Kadras šešioliktainiais baitais: RTU su CRC, TCP su MBAP antrašte</source>
        <translation>The frame in hex bytes: RTU with its CRC, TCP with its MBAP header</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės</source>
        <translation>Watch rules</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>Tendencijos</source>
        <translation>Trends</translation>
    </message>
    <message>
        <source>Nuskaitymo laikas</source>
        <translation>Read time</translation>
    </message>
    <message>
        <source>Skaitiklis (eilės numeris ir serijos numeris)</source>
        <translation>Meter (row number and serial number)</translation>
    </message>
    <message>
        <source>Dydis</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Pridėti</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Pridėti pasirinkto skaitiklio pasirinkto dydžio kreivę</source>
        <translation>Add the curve of the chosen quantity of the chosen meter</translation>
    </message>
    <message>
        <source>Išvalyti</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Pašalinti visas kreives</source>
        <translation>Remove every curve</translation>
    </message>
    <message>
        <source>Kiek laiko atgal rodyti iš reikšmių žurnalo</source>
        <translation>How far back to show from the reading log</translation>
    </message>
    <message>
        <source>1 val.</source>
        <translation>1 h</translation>
    </message>
    <message>
        <source>6 val.</source>
        <translation>6 h</translation>
    </message>
    <message>
        <source>24 val.</source>
        <translation>24 h</translation>
    </message>
    <message>
        <source>7 paros</source>
        <translation>7 days</translation>
    </message>
    <message>
        <source>31 para</source>
        <translation>31 days</translation>
    </message>
    <message>
        <source>Visas žurnalas</source>
        <translation>Whole log</translation>
    </message>
    <message>
        <source>Visa kreivė</source>
        <translation>Show all</translation>
    </message>
    <message>
        <source>Atšaukti priartinimą ir poslinkį (arba dukart spustelėkite grafiką)</source>
        <translation>Undo the zoom and the panning (or double-click the chart)</translation>
    </message>
    <message>
        <source>Išsaugoti PNG…</source>
        <translation>Save PNG…</translation>
    </message>
    <message>
        <source>Įrašyti grafiką, kaip jis rodomas, į PNG failą</source>
        <translation>Write the chart as shown to a PNG file</translation>
    </message>
    <message>
        <source>Laikotarpis:</source>
        <translation>Period:</translation>
    </message>
    <message>
        <source>Ratuku – priartinti, tempiant – slinkti, dukart spustelėjus – visa kreivė</source>
        <translation>Wheel: zoom; drag: pan; double-click: show all</translation>
    </message>
    <message>
        <source>Nr. %1 (%2): %3</source>
        <translation>No. %1 (%2): %3</translation>
    </message>
    <message>
        <source>Nr. %1 (%2)</source>
        <translation>No. %1 (%2)</translation>
    </message>
    <message>
        <source>Reikšmių žurnalas neįrašinėjamas: rodomos tik nuo lango atidarymo gautos reikšmės</source>
        <translation>No reading log is kept: only the readings received since the window was opened are shown</translation>
    </message>
    <message>
        <source>Ankstesnės reikšmės iš žurnalo %1</source>
        <translation>Earlier readings from the log %1</translation>
    </message>
    <message>
        <source>Žurnalo failo %1 nėra</source>
        <translation>The log file %1 does not exist</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>Nepavyko įrašyti %1</source>
        <translation>Could not write %1</translation>
    </message>
    <message>
        <source>Grafiko įrašyti nepavyko</source>
        <translation>The chart could not be saved</translation>
    </message>
    <message>
        <source>Tendencijų modulis yra kitos programos versijos</source>
        <translation>The trend module belongs to another version of the program</translation>
    </message>
</context>
<context>
    <name>ValuesLogBar</name>
    <message>
        <source>Įrašinėti reikšmes</source>
        <translation>Log readings</translation>
    </message>
    <message>
        <source>Kiekvieną naują skaitiklio reikšmę (kai pasikeičia nuskaitymo laikas) įrašyti į reikšmių žurnalą (SQLite failą)</source>
        <translation>Keep every new meter reading (when its read time changes) in the reading log (an SQLite file)</translation>
    </message>
    <message>
        <source>Žurnalo failas…</source>
        <translation>Log file…</translation>
    </message>
    <message>
        <source>Pasirinkti kitą reikšmių žurnalo failą (esamas žurnalas papildomas)</source>
        <translation>Choose another reading log file (an existing log is appended to)</translation>
    </message>
    <message>
        <source>Eksportuoti žurnalą…</source>
        <translation>Export log…</translation>
    </message>
    <message>
        <source>Įrašyti pasirinkto laikotarpio ir skaitiklių reikšmes iš žurnalo į CSV failą</source>
        <translation>Write the readings of the chosen period and meters from the log to a CSV file</translation>
    </message>
    <message>
        <source>Tendencijos…</source>
        <translation>Trends…</translation>
    </message>
    <message>
        <source>Rodyti pasirinktų skaitiklių reikšmes laiko grafike</source>
        <translation>Show the chosen meters&apos; values on a time chart</translation>
    </message>
    <message>
        <source>Reikšmės nebeįrašinėjamos į žurnalą</source>
        <translation>Readings are no longer logged</translation>
    </message>
    <message>
        <source>Įrašoma į %1; žurnale reikšmių: %2</source>
        <translation>Logging to %1; readings in the log: %2</translation>
    </message>
    <message>
        <source>Įrašinėjimas sustabdytas: %1</source>
        <translation>Logging stopped: %1</translation>
    </message>
    <message>
        <source>Neįrašinėjama (žurnalas %1)</source>
        <translation>Not logging (log %1)</translation>
    </message>
    <message>
        <source>Neįrašinėjama</source>
        <translation>Not logging</translation>
    </message>
    <message>
        <source>Žurnalo failo vardas neįsimintas: %1</source>
        <translation>The log file name was not remembered: %1</translation>
    </message>
    <message>
        <source>Reikšmių žurnalas (*.sqlite *.db);;Visi failai (*)</source>
        <translation>Reading log (*.sqlite *.db);;All files (*)</translation>
    </message>
    <message>
        <source>reiksmes.sqlite</source>
        <translation>readings.sqlite</translation>
    </message>
    <message>
        <source>Reikšmių žurnalo „%1“ atidaryti nepavyko</source>
        <translation>The reading log “%1” could not be opened</translation>
    </message>
    <message>
        <source>Reikšmių žurnalo failas</source>
        <translation>Reading log file</translation>
    </message>
    <message>
        <source>Grafiką į PNG failą</source>
        <translation>Chart to a PNG file</translation>
    </message>
    <message>
        <source>PNG paveikslas (*.png)</source>
        <translation>PNG image (*.png)</translation>
    </message>
    <message>
        <source>tendencijos_%1.png</source>
        <translation>trends_%1.png</translation>
    </message>
    <message>
        <source>Žurnalo eksportas</source>
        <translation>Log export</translation>
    </message>
    <message>
        <source>Keitiklis %1, Nr. %2 (%3): reikšmių %4</source>
        <translation>Converter %1, no. %2 (%3): readings: %4</translation>
    </message>
    <message>
        <source>Visi</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Nė vieno</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Eksportuoti…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>Atšaukti</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Nuo (keitiklio laikas):</source>
        <translation>From (converter time):</translation>
    </message>
    <message>
        <source>Iki:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Skaitikliai:</source>
        <translation>Meters:</translation>
    </message>
    <message>
        <source>Nepasirinktas nė vienas skaitiklis</source>
        <translation>No meter chosen</translation>
    </message>
    <message>
        <source>Eksportuojamas reikšmių žurnalas</source>
        <translation>Reading log to export</translation>
    </message>
    <message>
        <source>Failo nėra</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>Reikšmių žurnalą į CSV failą</source>
        <translation>Reading log to a CSV file</translation>
    </message>
    <message>
        <source>CSV failas (*.csv)</source>
        <translation>CSV file (*.csv)</translation>
    </message>
    <message>
        <source>zurnalas_%1.csv</source>
        <translation>log_%1.csv</translation>
    </message>
    <message>
        <source>Failo „%1“ įrašyti nepavyko</source>
        <translation>Could not write the file “%1”</translation>
    </message>
    <message numerus="yes">
        <source>Eilučių %n įrašyta į %1 (%2)</source>
        <translation>
            <numerusform>%n row written to %1 (%2)</numerusform>
            <numerusform>%n rows written to %1 (%2)</numerusform>
        </translation>
    </message>
    <message>
        <source>Tendencijų lango atverti nepavyko</source>
        <translation>The trend window could not be opened</translation>
    </message>
    <message>
        <source>Reikšmės vėl įrašinėjamos į žurnalą (%1)</source>
        <translation>Values are being logged again (%1)</translation>
    </message>
    <message>
        <source>Įrašinėjimas atsinaujins savaime, kai į žurnalą vėl bus galima rašyti (bandoma kas %1 s). Kol jis sustabdytas, naujos reikšmės neišsaugomos.</source>
        <translation>Logging resumes by itself once the log can be written again (tried every %1 s). While it is stopped, new values are not kept.</translation>
    </message>
    <message>
        <source>Įrašinėjimas sustabdytas: %1; bandoma vėl kas %2 s</source>
        <translation>Logging stopped: %1; tried again every %2 s</translation>
    </message>
    <message>
        <source>Neįsiminta, ar įrašinėti reikšmes: %1</source>
        <translation>Whether to log values was not remembered: %1</translation>
    </message>
    <message>
        <source>Reikšmės toliau įrašinėjamos į %1</source>
        <translation>Values are still being logged to %1</translation>
    </message>
    <message>
        <source>Reikšmių žurnalo %1 atidaryti nepavyko: %2; bandoma vėl kas %3 s</source>
        <translation>The value log %1 could not be opened: %2; tried again every %3 s</translation>
    </message>
</context>
<context>
    <name>ValuesWatch</name>
    <message>
        <source>Duomenų amžius</source>
        <translation>Data age</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės neįkeltos: %1</source>
        <translation>Watch rules not loaded: %1</translation>
    </message>
    <message>
        <source>Dalis stebėjimo taisyklių praleista: %1</source>
        <translation>Some watch rules were left out: %1</translation>
    </message>
    <message>
        <source>programa sukurta be MQTT (libmosquitto)</source>
        <translation>the program was built without MQTT (libmosquitto)</translation>
    </message>
    <message>
        <source>MQTT: prisijungta prie %1</source>
        <translation>MQTT: connected to %1</translation>
    </message>
    <message>
        <source>MQTT: jungiamasi prie %1</source>
        <translation>MQTT: connecting to %1</translation>
    </message>
    <message>
        <source>MQTT: jungiamasi prie %1 (%2)</source>
        <translation>MQTT: connecting to %1 (%2)</translation>
    </message>
    <message>
        <source>MQTT neveikia: %1</source>
        <translation>MQTT not working: %1</translation>
    </message>
    <message>
        <source>Rodmenys skelbiami, kai brokeris pasiekiamas; kol jo nėra, laukia tik naujausias kiekvienos temos pranešimas, o apklausa nesustoja.</source>
        <translation>Readings are published when the broker can be reached; until then only the latest message of each topic waits, and polling does not stop.</translation>
    </message>
    <message>
        <source>Rodmenys, taisyklių pažeidimai ir keitiklio būsena skelbiami šiam brokeriui.</source>
        <translation>Readings, broken rules and the converter&apos;s status are published to this broker.</translation>
    </message>
    <message>
        <source>%1 Taisyklė pažeista: %2</source>
        <translation>%1 Rule broken: %2</translation>
    </message>
    <message>
        <source>%1 Taisyklės vėl laikomasi: %2</source>
        <translation>%1 Rule kept again: %2</translation>
    </message>
    <message>
        <source>Keitiklio laikrodis dar nenuskaitytas, todėl duomenų amžius nežinomas (laikrodis nuskaitomas su konfigūracija ir konfigūravimo puslapyje).</source>
        <translation>The converter&apos;s clock has not been read yet, so the data&apos;s age is not known (the clock is read with the configuration and on the configuration page).</translation>
    </message>
    <message>
        <source>dar nenuskaityta</source>
        <translation>not read yet</translation>
    </message>
    <message>
        <source>Šio skaitiklio reikšmės iš keitiklio dar nenuskaitytos.</source>
        <translation>This meter&apos;s values have not been read from the converter yet.</translation>
    </message>
    <message>
        <source>nėra duomenų</source>
        <translation>no data</translation>
    </message>
    <message>
        <source>Keitiklis šio skaitiklio reikšmių neturi: paskutinis nuskaitytas blokas buvo be duomenų.</source>
        <translation>The converter has no values of this meter: the last block read carried none.</translation>
    </message>
    <message>
        <source>Paskutinis rodmuo su duomenimis: %1.</source>
        <translation>Last reading with data: %1.</translation>
    </message>
    <message>
        <source>Nuskaityta %1 pagal keitiklio laikrodį.</source>
        <translation>Read %1 by the converter&apos;s clock.</translation>
    </message>
    <message>
        <source>pasenę</source>
        <translation>stale</translation>
    </message>
    <message>
        <source>Pasenę duomenys: keitiklis šio skaitiklio nenuskaitė iš naujo ilgiau nei %1 apklausos periodus (%2 be naujo rodmens, periodas %3).</source>
        <translation>Stale data: the converter has not read this meter again for more than %1 poll periods (%2 without a new reading, period %3).</translation>
    </message>
    <message>
        <source>Pažeistos stebėjimo taisyklės:</source>
        <translation>Watch rules broken:</translation>
    </message>
    <message>
        <source>Skaitiklis Nr. %1: indeksas sąraše %2, serijinis numeris %3</source>
        <translation>Meter no. %1: index in the list %2, serial number %3</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės…</source>
        <translation>Watch rules…</translation>
    </message>
    <message>
        <source>Kada pažymėti skaitiklį: nėra naujų rodmenų N apklausos periodų, reikšmė už nurodytų ribų</source>
        <translation>When to mark a meter: no new reading for N poll periods, a value outside the given bounds</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės priskiriamos keitikliui pagal jo gamyklinį numerį, o jis dar nenuskaitytas.</source>
        <translation>Watch rules belong to a converter by its factory number, which has not been read yet.</translation>
    </message>
    <message>
        <source>Prisijunkite prie keitiklio ir palaukite, kol bus nuskaityta jo konfigūracija.</source>
        <translation>Connect to the converter and wait until its configuration has been read.</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės neišsaugotos</source>
        <translation>Watch rules not saved</translation>
    </message>
    <message>
        <source>Stebėjimo taisyklės išsaugotos: %1 (%2)</source>
        <translation>Watch rules saved: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>WatchRules</name>
    <message>
        <source>ne objektas</source>
        <translation>not an object</translation>
    </message>
    <message>
        <source>„periods“ turi būti sveikas skaičius nuo 1 iki 1000</source>
        <translation>&quot;periods&quot; must be a whole number from 1 to 1000</translation>
    </message>
    <message>
        <source>nežinoma reikšmė „%1“</source>
        <translation>unknown value &quot;%1&quot;</translation>
    </message>
    <message>
        <source>„%1“ turi būti skaičius</source>
        <translation>&quot;%1&quot; must be a number</translation>
    </message>
    <message>
        <source>nenurodyta nei „min“, nei „max“</source>
        <translation>neither &quot;min&quot; nor &quot;max&quot; given</translation>
    </message>
    <message>
        <source>„min“ didesnis už „max“</source>
        <translation>&quot;min&quot; is greater than &quot;max&quot;</translation>
    </message>
    <message>
        <source>nežinoma taisyklės rūšis „%1“</source>
        <translation>unknown rule kind &quot;%1&quot;</translation>
    </message>
    <message>
        <source>„meters“ turi būti skaičių sąrašas</source>
        <translation>&quot;meters&quot; must be a list of numbers</translation>
    </message>
    <message>
        <source>skaitiklio numeris turi būti nuo 1 iki %1</source>
        <translation>a meter number must be from 1 to %1</translation>
    </message>
    <message>
        <source>%1: ne taisyklių failas (ne paprastas failas arba didesnis nei 1 MB)</source>
        <translation>%1: not a rules file (not an ordinary file, or larger than 1 MB)</translation>
    </message>
    <message>
        <source>%1: ne stebėjimo taisyklių failas</source>
        <translation>%1: not a watch rules file</translation>
    </message>
    <message>
        <source>keitiklis „%1“: netinkamas gamyklinis numeris</source>
        <translation>converter &quot;%1&quot;: not a factory number</translation>
    </message>
    <message>
        <source>keitiklis %1: daugiau nei %2 taisyklių</source>
        <translation>converter %1: more than %2 rules</translation>
    </message>
    <message>
        <source>keitiklis %1, taisyklė %2: %3</source>
        <translation>converter %1, rule %2: %3</translation>
    </message>
    <message>
        <source>nėra naujų rodmenų ilgiau nei %1 apklausos periodus</source>
        <translation>no new reading for more than %1 poll periods</translation>
    </message>
    <message>
        <source>%1 už ribų %2…%3</source>
        <translation>%1 outside %2…%3</translation>
    </message>
    <message>
        <source>%1 mažiau nei %2</source>
        <translation>%1 below %2</translation>
    </message>
    <message>
        <source>%1 daugiau nei %2</source>
        <translation>%1 above %2</translation>
    </message>
    <message>
        <source>skaitiklis %1 (%2)</source>
        <translation>meter %1 (%2)</translation>
    </message>
    <message>
        <source> (dabar %1)</source>
        <translation> (now %1)</translation>
    </message>
    <message>
        <source>nėra</source>
        <translation>none</translation>
    </message>
</context>
<context>
    <name>mv3ctl</name>
    <message>
        <source>dviejų profilių skirtumai</source>
        <translation>the differences between two profiles</translation>
    </message>
    <message>
        <source>keitiklio atsarginių kopijų sąrašas</source>
        <translation>a converter&apos;s backups</translation>
    </message>
    <message>
        <source>įrašymų į keitiklius žurnalas</source>
        <translation>the audit log of writes to converters</translation>
    </message>
    <message>
        <source>pirmasis profilis</source>
        <translation>the first profile</translation>
    </message>
    <message>
        <source>antrasis profilis</source>
        <translation>the second profile</translation>
    </message>
    <message>
        <source>Dviejų profilių skirtumai, kaip juos rodo įrašymo ataskaita.</source>
        <translation>The differences between two profiles, as the write report lists them.</translation>
    </message>
    <message>
        <source>reikia dviejų profilių failų</source>
        <translation>two profile files are needed</translation>
    </message>
    <message>
        <source>Skirtumų nėra.</source>
        <translation>No differences.</translation>
    </message>
    <message>
        <source>Reikšmė</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>atsarginių kopijų aplankas</source>
        <translation>the backup folder</translation>
    </message>
    <message>
        <source>keitiklio pavadinimas sąraše arba gamyklinis numeris</source>
        <translation>the converter&apos;s name in the inventory, or its factory number</translation>
    </message>
    <message>
        <source>Keitiklio atsarginės kopijos, seniausia pirma.</source>
        <translation>A converter&apos;s backups, oldest first.</translation>
    </message>
    <message>
        <source>reikia --store DIR ir keitiklio pavadinimo</source>
        <translation>--store DIR and a converter name are needed</translation>
    </message>
    <message>
        <source>šio keitiklio atsarginių kopijų nėra</source>
        <translation>there are no backups of this converter</translation>
    </message>
    <message>
        <source>tik nuo šios datos (YYYY-MM-DD arba ISO laikas)</source>
        <translation>only from this date on (YYYY-MM-DD or an ISO time)</translation>
    </message>
    <message>
        <source>kitas žurnalo failas</source>
        <translation>another log file</translation>
    </message>
    <message>
        <source>Įrašymų į keitiklius žurnalas: kas, kada, kur ir ar patikrinta.
Žurnalas: %1</source>
        <translation>The audit log of writes to converters: who, when, where, and whether it was confirmed.
Log: %1</translation>
    </message>
    <message>
        <source>netinkama data „%1“: rašykite YYYY-MM-DD</source>
        <translation>invalid date “%1”: write YYYY-MM-DD</translation>
    </message>
    <message>
        <source>Laikas</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Naudotojas</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Keitiklis</source>
        <translation>Converter</translation>
    </message>
    <message>
        <source>Ryšys</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Grupė</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>Buvo</source>
        <translation>Was</translation>
    </message>
    <message>
        <source>Įrašyta</source>
        <translation>Written</translation>
    </message>
    <message>
        <source>Rezultatas</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>neperskaitytų žurnalo eilučių: %1</source>
        <translation>unreadable log lines: %1</translation>
    </message>
    <message>
        <source>Komandos:</source>
        <translation>Commands:</translation>
    </message>
    <message>
        <source>Kiekvienos komandos parinktys: mv3ctl KOMANDA --help</source>
        <translation>Each command&apos;s options: mv3ctl COMMAND --help</translation>
    </message>
    <message>
        <source>nežinoma komanda „%1“</source>
        <translation>unknown command “%1”</translation>
    </message>
    <message>
        <source>„%1“ nėra šešioliktainis skaitmuo</source>
        <translation>“%1” is not a hexadecimal digit</translation>
    </message>
    <message>
        <source>baitai turi būti šešioliktainių skaitmenų poros</source>
        <translation>bytes must be pairs of hexadecimal digits</translation>
    </message>
    <message>
        <source>JSON vietoj teksto</source>
        <translation>JSON instead of text</translation>
    </message>
    <message>
        <source>kadro baitai šešioliktainėmis poromis (galima su tarpais); be jų skaitoma iš standartinės įvesties</source>
        <translation>the frame&apos;s bytes as hex pairs (blanks allowed); without them, read from standard input</translation>
    </message>
    <message>
        <source>M-Bus kadro iššifravimas. Išėjimo kodas 0, kai iššifruotas visas kadras, 2 – kai ne visas.</source>
        <translation>Decodes an M-Bus frame. Exit status 0 when the whole frame was decoded, 2 when not all of it.</translation>
    </message>
    <message>
        <source>M-Bus kadro iššifravimas</source>
        <translation>decode an M-Bus frame</translation>
    </message>
    <message>
        <source>Keitiklio M-Bus ryšio statistika ir paskutinė jo užfiksuota seka.</source>
        <translation>The converter&apos;s M-Bus link statistics and the sequence it captured last.</translation>
    </message>
    <message>
        <source>keitiklio M-Bus ryšio statistika</source>
        <translation>the converter&apos;s M-Bus link statistics</translation>
    </message>
    <message>
        <source>keitiklis Modbus TCP ryšiu</source>
        <translation>the converter over Modbus TCP</translation>
    </message>
    <message>
        <source>keitiklis nuosekliuoju prievadu (Modbus RTU, adresas 254)</source>
        <translation>the converter on a serial port (Modbus RTU, address 254)</translation>
    </message>
    <message>
        <source>TCP įrenginio adresas (unit id), 0–255; numatytas – konfig.ini Adresas</source>
        <translation>TCP unit id, 0–255; default: Adresas of konfig.ini</translation>
    </message>
    <message>
        <source>nuosekliojo ryšio greitis; numatytas – konfig.ini [SERIAL] Greitis arba 9600</source>
        <translation>serial line speed; default: Greitis of konfig.ini [SERIAL], or 9600</translation>
    </message>
    <message>
        <source>nuosekliojo ryšio paritetas: none, even, odd</source>
        <translation>serial line parity: none, even, odd</translation>
    </message>
    <message>
        <source>nustatymų failas (numatytas – programos konfig.ini)</source>
        <translation>settings file (default: the program&apos;s konfig.ini)</translation>
    </message>
    <message>
        <source>kiek milisekundžių laukti atsakymo (numatyta: kaip programoje)</source>
        <translation>how many milliseconds to wait for an answer (default: as the window does)</translation>
    </message>
    <message>
        <source>--config: nėra failo %1</source>
        <translation>--config: no file %1</translation>
    </message>
    <message>
        <source>--serial: netinkamas įrenginio pavadinimas</source>
        <translation>--serial: not a usable device name</translation>
    </message>
    <message>
        <source>--unit turi būti 0–255, ne „%1“</source>
        <translation>--unit must be 0–255, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--baud turi būti %1–%2, ne „%3“</source>
        <translation>--baud must be %1–%2, not &apos;%3&apos;</translation>
    </message>
    <message>
        <source>--parity yra none, even arba odd, ne „%1“</source>
        <translation>--parity is none, even or odd, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--timeout turi būti 50–60000 ms, ne „%1“</source>
        <translation>--timeout must be 50–60000 ms, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--parallel turi būti 1–1024, ne „%1“</source>
        <translation>--parallel must be 1–1024, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1, eilutė %2: %3</source>
        <translation>%1, line %2: %3</translation>
    </message>
    <message>
        <source>sąraše nėra nė vieno keitiklio</source>
        <translation>the list holds no converter</translation>
    </message>
    <message>
        <source>į aplanką %1 rašyti negalima</source>
        <translation>the folder %1 cannot be written to</translation>
    </message>
    <message>
        <source>sustabdyta: baigiama, kas pradėta</source>
        <translation>stopped: finishing what has started</translation>
    </message>
    <message>
        <source>keitiklių sąrašas (CSV: pavadinimas, ryšys, adresas)</source>
        <translation>list of converters (CSV: name, link, unit)</translation>
    </message>
    <message>
        <source>kiek TCP keitiklių vienu metu (numatyta 16)</source>
        <translation>how many TCP converters at a time (default 16)</translation>
    </message>
    <message>
        <source>kur rašyti: failas (vienas keitiklis) arba aplankas (sąrašas)</source>
        <translation>where to write: a file (one converter) or a folder (a list)</translation>
    </message>
    <message>
        <source>ši komanda dirba su vienu keitikliu, be --inventory</source>
        <translation>this command works on one converter, without --inventory</translation>
    </message>
    <message>
        <source>keitiklis neatsakė laiku</source>
        <translation>the converter did not answer in time</translation>
    </message>
    <message>
        <source>ryšys nutrūko: %1</source>
        <translation>the link broke: %1</translation>
    </message>
    <message>
        <source>sustabdyta</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>keitiklis neatsakė į statistikos užklausą</source>
        <translation>the converter did not answer the statistics request</translation>
    </message>
    <message>
        <source>perskaityta</source>
        <translation>read</translation>
    </message>
    <message>
        <source>Priimta teisingai: %1
Priimta su klaidomis: %2
Negauta atsakymų: %3
</source>
        <translation>Received correctly: %1
Received with errors: %2
No answer: %3
</translation>
    </message>
    <message>
        <source>Paskutinė seka (%1 B%2): %3
</source>
        <translation>Last sequence (%1 B%2): %3
</translation>
    </message>
    <message>
        <source>, parodyta dalis</source>
        <translation>, part shown</translation>
    </message>
    <message>
        <source>keitiklis neatsakė į laiko nustatymą</source>
        <translation>the converter did not answer the clock setting</translation>
    </message>
    <message>
        <source>keitiklis neatsakė į laiko užklausą</source>
        <translation>the converter did not answer the clock request</translation>
    </message>
    <message>
        <source>laikas nustatytas</source>
        <translation>clock set</translation>
    </message>
    <message>
        <source>nustatytas, bet keitiklis rodo kitą laiką</source>
        <translation>set, but the converter shows another time</translation>
    </message>
    <message>
        <source>Keitiklio laikas: %1
Kompiuterio laikas: %2
Skirtumas: %3 s
</source>
        <translation>Converter time: %1
Computer time: %2
Difference: %3 s
</translation>
    </message>
    <message>
        <source>nustatyti keitiklio laiką pagal kompiuterio laikrodį</source>
        <translation>set the converter&apos;s clock from the computer&apos;s</translation>
    </message>
    <message>
        <source>Keitiklio laikas, palygintas su kompiuterio; su --set nustatomas.</source>
        <translation>The converter&apos;s clock against the computer&apos;s; --set sets it.</translation>
    </message>
    <message>
        <source>keitiklio laikas; --set jį nustato</source>
        <translation>the converter&apos;s clock; --set sets it</translation>
    </message>
    <message>
        <source>konfigūracija perskaityta ne visa: keitiklis atsakė ne į visas užklausas</source>
        <translation>configuration not read whole: the converter did not answer every request</translation>
    </message>
    <message>
        <source>pirmoji kopija</source>
        <translation>first backup</translation>
    </message>
    <message numerus="yes">
        <source>pakeista: %n</source>
        <translation>
            <numerusform>changed: %n</numerusform>
            <numerusform>changed: %n</numerusform>
        </translation>
    </message>
    <message>
        <source>nepakeista</source>
        <translation>unchanged</translation>
    </message>
    <message>
        <source>Dabar</source>
        <translation>Now</translation>
    </message>
    <message>
        <source>Anksčiau</source>
        <translation>Before</translation>
    </message>
    <message>
        <source>profilis netinka šiam keitikliui: %1</source>
        <translation>the profile does not fit this converter: %1</translation>
    </message>
    <message>
        <source>keitiklis jau laiko tai, kas faile</source>
        <translation>the converter already holds what the file has</translation>
    </message>
    <message numerus="yes">
        <source>būtų pakeista: %n</source>
        <translation>
            <numerusform>would change: %n</numerusform>
            <numerusform>would change: %n</numerusform>
        </translation>
    </message>
    <message>
        <source>Faile</source>
        <translation>In the file</translation>
    </message>
    <message>
        <source>Keitiklyje</source>
        <translation>In the converter</translation>
    </message>
    <message>
        <source>profilio įrašymas nepradėtas</source>
        <translation>the profile write did not start</translation>
    </message>
    <message>
        <source>liko skirtumų: %1</source>
        <translation>differences left: %1</translation>
    </message>
    <message>
        <source>įrašyta ir patikrinta</source>
        <translation>written and checked</translation>
    </message>
    <message>
        <source>eilučių: %1</source>
        <translation>rows: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n skaitiklių</source>
        <translation>
            <numerusform>%n meter</numerusform>
            <numerusform>%n meters</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n surastų skaitiklių</source>
        <translation>
            <numerusform>%n meter found</numerusform>
            <numerusform>%n meters found</numerusform>
        </translation>
    </message>
    <message>
        <source>surasti skaitikliai perimti</source>
        <translation>meters found adopted</translation>
    </message>
    <message>
        <source>keitiklio sąrašas nesutampa su surastais</source>
        <translation>the converter&apos;s list differs from the meters found</translation>
    </message>
    <message>
        <source>surasta: %1</source>
        <translation>found: %1</translation>
    </message>
    <message>
        <source>Keitiklio profilis (tas pats JSON, kurį išsaugo programa): nustatymai, tapatybė ir skaitiklių sąrašas.</source>
        <translation>The converter&apos;s profile (the same JSON the window saves): settings, identity and meter list.</translation>
    </message>
    <message>
        <source>Keitiklių atsarginės kopijos: nauja kopija tik tada, kai kas nors pasikeitė, ir kas pasikeitė nuo ankstesnės.</source>
        <translation>Backups of converters: a new backup only when something changed, and what changed since the last one.</translation>
    </message>
    <message>
        <source>reikia --store DIR</source>
        <translation>--store DIR is needed</translation>
    </message>
    <message>
        <source>tik parodyti, kas būtų pakeista; nieko nerašyti</source>
        <translation>only show what would change; write nothing</translation>
    </message>
    <message>
        <source>profilio failas (JSON)</source>
        <translation>profile file (JSON)</translation>
    </message>
    <message>
        <source>reikia vieno profilio failo</source>
        <translation>one profile file is needed</translation>
    </message>
    <message>
        <source>JSON eilutės vietoj CSV</source>
        <translation>JSON lines instead of CSV</translation>
    </message>
    <message>
        <source>skaityti kas tiek sekundžių ir rašyti tik naujus rodmenis</source>
        <translation>read every so many seconds and write only new readings</translation>
    </message>
    <message>
        <source>kiek laiko stebėti, pvz. 90, 15m, 2h (numatyta: kol sustabdoma)</source>
        <translation>how long to watch, e.g. 90, 15m, 2h (default: until stopped)</translation>
    </message>
    <message>
        <source>Skaitiklių esamos reikšmės, kaip programa jas eksportuoja (CSV) arba JSON eilutėmis.</source>
        <translation>The meters&apos; current values as the window exports them (CSV), or as JSON lines.</translation>
    </message>
    <message>
        <source>--every turi būti 1–86400 sekundžių</source>
        <translation>--every must be 1–86400 seconds</translation>
    </message>
    <message>
        <source>--for eina su --every ir yra trukmė, pvz. 90, 15m, 2h</source>
        <translation>--for goes with --every and is a duration, e.g. 90, 15m, 2h</translation>
    </message>
    <message>
        <source>keitiklis perima surastus skaitiklius kaip savo sąrašą</source>
        <translation>the converter takes the meters found as its list</translation>
    </message>
    <message>
        <source>Keitiklis ieško skaitiklių savo M-Bus linijoje; išspausdinami surasti (CSV).</source>
        <translation>The converter searches its M-Bus line for meters; the meters found are printed (CSV).</translation>
    </message>
    <message>
        <source>keitiklio profilis (JSON)</source>
        <translation>the converter&apos;s profile (JSON)</translation>
    </message>
    <message>
        <source>profilio įrašymas į keitiklį</source>
        <translation>a profile written to the converter</translation>
    </message>
    <message>
        <source>skaitiklių esamos reikšmės</source>
        <translation>the meters&apos; current values</translation>
    </message>
    <message>
        <source>skaitiklių paieška; --adopt juos perima</source>
        <translation>a search for meters; --adopt takes them</translation>
    </message>
    <message>
        <source>atsarginės kopijos į saugyklą</source>
        <translation>backups into a store</translation>
    </message>
    <message>
        <source>reikšmių žurnalas: %1</source>
        <translation>reading log: %1</translation>
    </message>
    <message>
        <source>kiekvieną naują rodmenį įrašyti ir į reikšmių žurnalą (SQLite)</source>
        <translation>also keep every new reading in a reading log (SQLite)</translation>
    </message>
    <message>
        <source>ši programa sukurta be MQTT (libmosquitto)</source>
        <translation>this program was built without MQTT (libmosquitto)</translation>
    </message>
    <message>
        <source>%1: taisyklė pažeista: %2</source>
        <translation>%1: rule broken: %2</translation>
    </message>
    <message>
        <source>%1: taisyklės vėl laikomasi: %2</source>
        <translation>%1: rule kept again: %2</translation>
    </message>
    <message>
        <source>stebėjimo taisyklių failas (su --every; numatytasis – programos lango)</source>
        <translation>the watch rules file (with --every; default: the window&apos;s)</translation>
    </message>
    <message>
        <source>--rules eina su --every</source>
        <translation>--rules goes with --every</translation>
    </message>
    <message>
        <source>praleista stebėjimo taisyklė: %1</source>
        <translation>watch rule left out: %1</translation>
    </message>
    <message>
        <source>CSV failas (be jo: standartinė išvestis)</source>
        <translation>CSV file (without it: standard output)</translation>
    </message>
    <message>
        <source>nuo (keitiklio laikas, YYYY-MM-DD [HH:MM])</source>
        <translation>from (converter time, YYYY-MM-DD [HH:MM])</translation>
    </message>
    <message>
        <source>iki (imtinai)</source>
        <translation>to (included)</translation>
    </message>
    <message>
        <source>skaitiklių eilės numeriai, kaip lentelėje (pvz. 1,3,5-8)</source>
        <translation>the meters&apos; row numbers as in the table (e.g. 1,3,5-8)</translation>
    </message>
    <message>
        <source>tik šio keitiklio (gamyklinis numeris)</source>
        <translation>only this converter&apos;s (factory number)</translation>
    </message>
    <message>
        <source>reikšmių žurnalas</source>
        <translation>reading log</translation>
    </message>
    <message>
        <source>Reikšmių žurnalo laikotarpis ir skaitikliai į CSV, kaip langas eksportuoja esamas reikšmes.</source>
        <translation>A period and meters of a reading log as CSV, as the window exports the current values.</translation>
    </message>
    <message>
        <source>reikia vieno žurnalo failo</source>
        <translation>one log file is needed</translation>
    </message>
    <message>
        <source>netinkamas laikas „%1“: rašykite YYYY-MM-DD arba YYYY-MM-DD HH:MM</source>
        <translation>invalid time “%1”: write YYYY-MM-DD or YYYY-MM-DD HH:MM</translation>
    </message>
    <message>
        <source>netinkamas gamyklinis numeris „%1“</source>
        <translation>invalid factory number “%1”</translation>
    </message>
    <message>
        <source>netinkamas skaitiklių sąrašas „%1“: numeriai nuo 1 iki %2</source>
        <translation>invalid meter list “%1”: numbers from 1 to %2</translation>
    </message>
    <message>
        <source>failo nėra</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>reikšmių žurnalo dalis į CSV</source>
        <translation>part of a reading log to CSV</translation>
    </message>
    <message>
        <source>nepavyko prisijungti prie %1:%2: %3</source>
        <translation>could not connect to %1:%2: %3</translation>
    </message>
    <message>
        <source> (šiuo adresu ir prievadu niekas nelaukia ryšio: patikrinkite IP adresą ir prievadą)</source>
        <translation> (nothing waits for connections at this address and port: check the IP address and the port)</translation>
    </message>
    <message>
        <source> (patikrinkite, ar keitiklis įjungtas ir pasiekiamas tinkle)</source>
        <translation> (check that the converter is on and reachable on the network)</translation>
    </message>
    <message>
        <source>nepavyko atidaryti %1: %2</source>
        <translation>could not open %1: %2</translation>
    </message>
    <message>
        <source>ryšys nutrūko: %1 dingo (adapteris ištrauktas?)</source>
        <translation>link lost: %1 disappeared (adapter unplugged?)</translation>
    </message>
    <message>
        <source>ryšys nutrūko</source>
        <translation>the link broke</translation>
    </message>
    <message>
        <source>keitiklis neatsakė: %1:%2 paklaustas Modbus adresu (unit id) %3, atsakymo nėra. Jei keitiklio adresas kitas, nurodykite jį su --unit N (adresą rodo keitiklio konfigūracija, perskaityta per RTU; dažnai tai 1)</source>
        <translation>the converter did not answer: %1:%2 was asked at Modbus address (unit id) %3, no answer. If the converter&apos;s address is another, give it with --unit N (the converter&apos;s configuration read over RTU shows the address; often it is 1)</translation>
    </message>
    <message>
        <source>keitiklis neatsakė per %1 (%2, adresas %3): patikrinkite laidus ir ar keitiklio prievado greitis ir paritetas tokie patys (--baud, --parity)</source>
        <translation>the converter did not answer on %1 (%2, address %3): check the wires and that the converter&apos;s port speed and parity are the same (--baud, --parity)</translation>
    </message>
    <message>
        <source>keitiklis atmetė laiko nustatymą: %1</source>
        <translation>the converter refused the time setting: %1</translation>
    </message>
    <message>
        <source>nustatytas, bet keitiklio laikrodis vis tiek rodo ne datą</source>
        <translation>set, but the converter&apos;s clock still shows no date</translation>
    </message>
    <message>
        <source>keitiklio laikrodis rodo ne datą: nustatykite jį (--set)</source>
        <translation>the converter&apos;s clock shows no date: set it (--set)</translation>
    </message>
    <message>
        <source>Keitiklio laikrodis: %1
Kompiuterio laikas: %2
</source>
        <translation>Converter clock: %1
Computer time: %2
</translation>
    </message>
    <message>
        <source>keitiklis atmetė paieškos pradžią: %1</source>
        <translation>the converter refused the start of the search: %1</translation>
    </message>
    <message>
        <source>keitiklis neatsakė į paieškos pradžią</source>
        <translation>the converter did not answer the start of the search</translation>
    </message>
    <message>
        <source>keitiklis atmetė surastų skaitiklių perėmimą: %1</source>
        <translation>the converter refused taking over the meters found: %1</translation>
    </message>
    <message>
        <source>keitiklis neatsakė į surastų skaitiklių perėmimą</source>
        <translation>the converter did not answer taking over the meters found</translation>
    </message>
    <message>
        <source>rašyti į keitiklį ir tada, kai įrašymų žurnalas neprieinamas</source>
        <translation>write to the converter even when the audit log cannot be written</translation>
    </message>
    <message>
        <source>%1 Rašoma be žurnalo (--unaudited).</source>
        <translation>%1 Writing without the log (--unaudited).</translation>
    </message>
    <message>
        <source>%1 Į keitiklį nieko nerašyta; norint rašyti be žurnalo, pridėkite --unaudited.</source>
        <translation>%1 Nothing was written to the converter; to write without the log, add --unaudited.</translation>
    </message>
    <message>
        <source>rašyti ir sąrašą, kuriame keli skaitikliai turi tą patį indeksą</source>
        <translation>write a list in which several meters share an index, too</translation>
    </message>
    <message>
        <source>indeksas %1: eilutės %2</source>
        <translation>index %1: rows %2</translation>
    </message>
    <message>
        <source>%1: keli skaitikliai turi tą patį indeksą (%2); keitiklyje jie dalytųsi vienu esamų reikšmių bloku. Pataisykite sąrašą arba rašykite su --allow-shared-indexes</source>
        <translation>%1: several meters share an index (%2); in the converter they would share one block of current values. Fix the list or write with --allow-shared-indexes</translation>
    </message>
    <message>
        <source>%1: stebėjimo taisyklių failo nėra</source>
        <translation>%1: the watch rules file does not exist</translation>
    </message>
    <message>
        <source>MQTT brokeris %1: %2</source>
        <translation>MQTT broker %1: %2</translation>
    </message>
    <message>
        <source>MQTT brokeris %1 vėl pasiekiamas</source>
        <translation>MQTT broker %1 is reachable again</translation>
    </message>
    <message>
        <source>brokeris neatsakė</source>
        <translation>the broker did not answer</translation>
    </message>
    <message>
        <source>MQTT brokeriui %1 neperduota pranešimų: %2 (%3)</source>
        <translation>messages not delivered to the MQTT broker %1: %2 (%3)</translation>
    </message>
    <message>
        <source>standartinės išvesties nepavyko įrašyti</source>
        <translation>standard output could not be written</translation>
    </message>
    <message>
        <source>Būtų įrašyta: %1.</source>
        <translation>Would be written: %1.</translation>
    </message>
    <message>
        <source>Liktų kaip yra (keitiklis jau laiko taip, kaip faile): %1.</source>
        <translation>Would be left as they are (the converter already holds them as the file does): %1.</translation>
    </message>
    <message>
        <source>Modbus adresas nebūtų įrašytas: per TCP/IP ryšys eina keitiklio dabartiniu adresu.</source>
        <translation>The Modbus address would not be written: over TCP/IP the link goes at the converter&apos;s current address.</translation>
    </message>
    <message>
        <source>keitiklis jau laikė tai, kas faile: nieko neįrašyta</source>
        <translation>the converter already held what the file holds: nothing written</translation>
    </message>
    <message>
        <source>rašyti visas profilio dalis, ir tas, kurias keitiklis jau laiko taip, kaip faile</source>
        <translation>write every part of the profile, also those the converter already holds as the file does</translation>
    </message>
    <message>
        <source>Įrašo profilį į keitiklį kaip programos „įrašyti viską“: tik tas dalis, kurių keitiklis nelaiko taip, kaip faile (su --all visas), kiekvieną su patikrinimu, adresą paskutinį ir ne per TCP/IP; išspausdina skirtumų ataskaitą.</source>
        <translation>Writes a profile to the converter as the window&apos;s write-all does: only the parts the converter does not hold as the file does (with --all every part), each checked, the address last and not over TCP/IP; prints the difference report.</translation>
    </message>
    <message>
        <source>keitiklis už nuosekliojo prievado serverio: Modbus RTU kadrai TCP ryšiu (prievadas numatytas 502)</source>
        <translation>a converter behind a serial device server: Modbus RTU frames over TCP (port 502 by default)</translation>
    </message>
    <message>
        <source>RTU adresas (slave), 1–255; numatytas 254</source>
        <translation>RTU address (slave), 1–255; 254 by default</translation>
    </message>
    <message>
        <source>nurodykite vieną keitiklį: --tcp HOST[:PORT], --rtu-tcp HOST[:PORT] arba --serial DEVICE</source>
        <translation>name one converter: --tcp HOST[:PORT], --rtu-tcp HOST[:PORT] or --serial DEVICE</translation>
    </message>
    <message>
        <source>su --inventory keitiklių ryšius nurodo sąrašas, ne --tcp, --rtu-tcp ar --serial</source>
        <translation>with --inventory the list names the converters&apos; links, not --tcp, --rtu-tcp or --serial</translation>
    </message>
    <message>
        <source>--slave turi būti 1–255, ne „%1“</source>
        <translation>--slave must be 1–255, not “%1”</translation>
    </message>
    <message>
        <source>keitiklis neatsakė: %1:%2 (RTU per TCP/IP) paklaustas adresu %3, atsakymo nėra. Patikrinkite serverio prievado greitį ir paritetą, ir RTU adresą (--slave N)</source>
        <translation>the converter did not answer: %1:%2 (RTU over TCP/IP) was asked at address %3, no answer. Check the server port&apos;s speed and parity, and the RTU address (--slave N)</translation>
    </message>
    <message>
        <source>%1 %2, adresas %3</source>
        <translation>%1 %2, address %3</translation>
    </message>
    <message>
        <source>MV-3 nr. %1, versija %2: %3 (%4)</source>
        <translation>MV-3 no. %1, version %2: %3 (%4)</translation>
    </message>
    <message>
        <source>ne MV-3: %1 atsako klaida %2 (ne keitiklis)</source>
        <translation>not an MV-3: %1 answers with error %2 (not a converter)</translation>
    </message>
    <message>
        <source>ne MV-3: %1 atsako, bet versijos ir gamyklinio numerio registruose ne keitiklio reikšmės</source>
        <translation>not an MV-3: %1 answers, but its version and factory number registers do not hold a converter&apos;s values</translation>
    </message>
    <message>
        <source>tuščias sąrašas</source>
        <translation>empty list</translation>
    </message>
    <message>
        <source>„%1“: reikia skaičių arba intervalų nuo %2 iki %3, pvz. 1-247,255</source>
        <translation>“%1”: numbers or ranges from %2 to %3 are needed, e.g. 1-247,255</translation>
    </message>
    <message>
        <source>per daug reikšmių: daugiausia %1</source>
        <translation>too many values: at most %1</translation>
    </message>
    <message>
        <source>Ieško keitiklio: nuosekliajame prievade – kiekvienu greičiu su kiekvienu paritetu (adresas 254, paskui --slaves); TCP – kiekvienu įrenginio adresu (--units, numatyta 1-247,255) ir, jei reikia, prievadų intervale (--ports). Kiekvienas atsakęs įrenginys patikrinamas: ar tai MV-3 (versija ir gamyklinis numeris). Siunčiami tik skaitymai.</source>
        <translation>Looks for a converter: on a serial port at every speed with every parity (address 254, then --slaves); over TCP at every unit id (--units, 1-247,255 by default) and, if asked, over a range of ports (--ports). Every device that answers is checked for being an MV-3 (version and factory number). Only reads are sent.</translation>
    </message>
    <message>
        <source>nuoseklusis prievadas</source>
        <translation>serial port</translation>
    </message>
    <message>
        <source>Modbus TCP: adresas (galima kelis kartus)</source>
        <translation>Modbus TCP: address (may be given several times)</translation>
    </message>
    <message>
        <source>RTU per TCP/IP: adresas (galima kelis kartus)</source>
        <translation>RTU over TCP/IP: address (may be given several times)</translation>
    </message>
    <message>
        <source>TCP prievadai vietoj nurodyto, pvz. 1500-1510</source>
        <translation>TCP ports instead of the one given, e.g. 1500-1510</translation>
    </message>
    <message>
        <source>Modbus TCP įrenginio adresai (unit id), numatyta 1-247,255</source>
        <translation>Modbus TCP unit ids, 1-247,255 by default</translation>
    </message>
    <message>
        <source>RTU adresai po 254, pvz. 1-247</source>
        <translation>RTU addresses after 254, e.g. 1-247</translation>
    </message>
    <message>
        <source>atsakymo laukimas vienam bandymui, ms (TCP numatyta %1; nuosekliajame prievade – papildomai prie laiko laide, numatyta %2)</source>
        <translation>the wait for an answer per try, ms (TCP %1 by default; on a serial port on top of the time on the wire, %2 by default)</translation>
    </message>
    <message>
        <source>nurodykite vieną: --serial DEVICE, --tcp HOST[:PORT] arba --rtu-tcp HOST[:PORT]</source>
        <translation>give one: --serial DEVICE, --tcp HOST[:PORT] or --rtu-tcp HOST[:PORT]</translation>
    </message>
    <message>
        <source>--timeout turi būti 10–60000 ms, ne „%1“</source>
        <translation>--timeout must be 10–60000 ms, not “%1”</translation>
    </message>
    <message>
        <source>--ports ir --units tinka tik TCP paieškai</source>
        <translation>--ports and --units are for a TCP search only</translation>
    </message>
    <message>
        <source>RTU per TCP/IP adresai nurodomi su --slaves</source>
        <translation>RTU over TCP/IP addresses are given with --slaves</translation>
    </message>
    <message>
        <source>Modbus TCP adresai nurodomi su --units</source>
        <translation>Modbus TCP addresses are given with --units</translation>
    </message>
    <message>
        <source>per daug bandymų: daugiausia %1 (adresų × prievadų × mazgų)</source>
        <translation>too many tries: at most %1 (addresses × ports × hosts)</translation>
    </message>
    <message>
        <source>paieška nutraukta: %1</source>
        <translation>search stopped: %1</translation>
    </message>
    <message numerus="yes">
        <source>išbandyta %n ryšio nustatymų</source>
        <translation>
            <numerusform>%n link setting tried</numerusform>
            <numerusform>%n link settings tried</numerusform>
        </translation>
    </message>
    <message>
        <source>keitiklis nerastas (%1 per %2 s)</source>
        <translation>no converter found (%1 in %2 s)</translation>
    </message>
    <message>
        <source>rasta keitiklių: %1 (%2 per %3 s)</source>
        <translation>converters found: %1 (%2 in %3 s)</translation>
    </message>
    <message>
        <source>keitiklio paieška: kokiu ryšiu jis pasiekiamas (tik skaitymai)</source>
        <translation>find the converter: which link reaches it (reads only)</translation>
    </message>
    <message>
        <source>su --tcp: Modbus TCP per TLS (prievadas numatytas 802), niekada be šifravimo</source>
        <translation>with --tcp: Modbus TCP over TLS (port 802 unless given), never unencrypted</translation>
    </message>
    <message>
        <source>su --tls: CA sertifikatai (PEM), kuriais tikrinamas keitiklio sertifikatas; numatyta – konfig.ini [TLS] CA</source>
        <translation>with --tls: the CA certificates (PEM) the converter&apos;s certificate is checked against; default: konfig.ini [TLS] CA</translation>
    </message>
    <message>
        <source>su --tls: mūsų sertifikatas (PEM) su vaidmeniu; numatyta – konfig.ini [TLS] Sertifikatas</source>
        <translation>with --tls: our certificate (PEM) with its role; default: konfig.ini [TLS] Sertifikatas</translation>
    </message>
    <message>
        <source>su --tls: mūsų sertifikato raktas (PEM); numatyta – konfig.ini [TLS] Raktas</source>
        <translation>with --tls: our certificate&apos;s key (PEM); default: konfig.ini [TLS] Raktas</translation>
    </message>
    <message>
        <source>--tls tinka tik su --tcp</source>
        <translation>--tls goes with --tcp only</translation>
    </message>
    <message>
        <source>--ca, --cert ir --key nurodomi su --tls</source>
        <translation>--ca, --cert and --key go with --tls</translation>
    </message>
    <message>
        <source>--tls: nurodykite CA failą (--ca arba konfig.ini [TLS] CA); be jo keitiklio sertifikato patikrinti nėra kuo</source>
        <translation>--tls: give a CA file (--ca or konfig.ini [TLS] CA); without it the converter&apos;s certificate cannot be checked</translation>
    </message>
    <message>
        <source>saugus ryšys su %1:%2 nesukurtas: %3</source>
        <translation>secure connection to %1:%2 not made: %3</translation>
    </message>
    <message>
        <source> (mūsų sertifikato vaidmuo „%1“: keitiklis jam rašyti neleidžia)</source>
        <translation> (our certificate&apos;s role “%1”: the converter does not let it write)</translation>
    </message>
    <message>
        <source>Naudojimas: mv3ctl [--lang lt|en] [--read-only] KOMANDA [parinktys]</source>
        <translation>Usage: mv3ctl [--lang lt|en] [--read-only] COMMAND [options]</translation>
    </message>
    <message>
        <source>patikrinti, ar žurnalas nepakeistas: išeities kodas 0, kai nepakeistas, 1 su pirmąja neatitinkančia eilute</source>
        <translation>check that the log was not changed: exit code 0 when unchanged, 1 with the first line that does not match</translation>
    </message>
    <message>
        <source>--verify tikrina visą žurnalą: be --since</source>
        <translation>--verify checks the whole log: without --since</translation>
    </message>
    <message>
        <source>ataskaitos sudaryti nepavyko</source>
        <translation>the report could not be made</translation>
    </message>
    <message>
        <source>ataskaita sudaryta</source>
        <translation>report made</translation>
    </message>
    <message>
        <source>ataskaita sudaryta; konfigūracija perskaityta ne visa</source>
        <translation>report made; the configuration was not read whole</translation>
    </message>
    <message>
        <source>techniko vardas ir pavardė (numatyta: paskutinį kartą lange nurodyti)</source>
        <translation>the technician&apos;s name (by default the one last given in the window)</translation>
    </message>
    <message>
        <source>pastaba ataskaitoje</source>
        <translation>a note in the report</translation>
    </message>
    <message>
        <source>profilis, su kuriuo palyginti nustatymus</source>
        <translation>a profile to compare the settings with</translation>
    </message>
    <message>
        <source>stebėjimo taisyklių failas (numatytasis – programos lango)</source>
        <translation>the watch rules file (by default the window&apos;s)</translation>
    </message>
    <message>
        <source>Keitiklio paleidimo ataskaita (PDF): kas nustatyta, perskaityta ir patikrinta. Su --inventory – po ataskaitą kiekvienam keitikliui ir suvestinė aplanke --out.</source>
        <translation>The converter&apos;s commissioning report (PDF): what was set, read and checked. With --inventory a report for each converter and a summary in the folder --out.</translation>
    </message>
    <message>
        <source>reikia --out: PDF failo (vienas keitiklis) arba aplanko (sąrašas)</source>
        <translation>--out is needed: a PDF file (one converter) or a folder (an inventory)</translation>
    </message>
    <message>
        <source>suvestine</source>
        <translation>summary</translation>
    </message>
    <message>
        <source>keitiklio paleidimo ataskaita (PDF)</source>
        <translation>the converter&apos;s commissioning report (PDF)</translation>
    </message>
</context>
</TS>
