<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>CommandLine</name>
    <message>
        <source>после --language нужен язык: ru или en</source>
        <translation>--language needs a language: ru or en</translation>
    </message>
    <message>
        <source>--language: язык ru или en, а не </source>
        <translation>--language: the language is ru or en, not </translation>
    </message>
    <message>
        <source>Использование: kalmeto [ФАЙЛ.biz]
       kalmeto --report ФАЙЛ [--format json|text|csv|pdf|xlsx] [--output ВЫХОД]
                            [--decimal-separator , | .] [--target-profit СУММА]
                            [--plan ПЛАН.json]
       kalmeto --convert ВХОД ВЫХОД [--plan ПЛАН.json]
       kalmeto --register-file-type
  --report     экономическая картина проекта (по умолчанию текстом)
  --format     json, text, csv; pdf (отчёт для печати) и xlsx (таблица Excel) — только с --output
  --output     записать отчёт в файл ВЫХОД (по умолчанию — на стандартный вывод)
  --target-profit  желаемая чистая прибыль за год для анализа (больше нуля)
  --plan       допущения плана денежных потоков из файла JSON вместо сохранённых в проекте
  --convert    сохранить проект как файл текущей версии
  --register-file-type  открывать файлы .biz этой программой (без вопросов)
  --language ru|en  язык программы: русский или английский (без него — язык системы)
  --help       эта справка
  --version    версия программы
  --           конец параметров: дальше имена файлов, даже начинающиеся с «-»
Коды завершения: 0 готово, 1 ошибка в аргументах, 2 файл не открыт, 3 файл не записан.
</source>
        <translation>Usage: kalmeto [FILE.biz]
       kalmeto --report FILE [--format json|text|csv|pdf|xlsx] [--output OUT]
                            [--decimal-separator , | .] [--target-profit AMOUNT]
                            [--plan PLAN.json]
       kalmeto --convert INPUT OUTPUT [--plan PLAN.json]
       kalmeto --register-file-type
  --report     the economic picture of the project (as text unless told)
  --format     json, text, csv; pdf (the printed report) and xlsx (a spreadsheet workbook) need --output
  --output     write the report to the file OUT (standard output unless told)
  --target-profit  the net profit a year wanted, for the analysis (above zero)
  --plan       the cash-flow plan&apos;s assumptions from a JSON file instead of the project&apos;s own
  --convert    save the project as a file of the current version
  --register-file-type  open .biz files with this program (without questions)
  --language ru|en  the program&apos;s language: Russian or English (the system&apos;s without it)
  --help       this help
  --version    the program&apos;s version
  --           end of the options: file names follow, even those beginning with &quot;-&quot;
Exit status: 0 done, 1 wrong arguments, 2 file not opened, 3 file not written.
</translation>
    </message>
    <message>
        <source>непонятный аргумент: </source>
        <translation>unknown argument: </translation>
    </message>
    <message>
        <source>kalmeto: окно программы не открыть: нет дисплея (не задан DISPLAY или X-сервер недоступен).
Без окна работают --report и --convert; подробнее: kalmeto --help
</source>
        <translation>kalmeto: cannot open the program&apos;s window: no display (DISPLAY is not set or the X server cannot be reached).
--report and --convert work without a window; see kalmeto --help
</translation>
    </message>
    <message>
        <source>Лицензия GPLv3+: GNU GPL версии 3 или более поздней</source>
        <translation>License GPLv3+: GNU GPL version 3 or later</translation>
    </message>
    <message>
        <source>Это свободная программа: её можно изменять и распространять.
Гарантий нет, насколько это допускает закон.
</source>
        <translation>This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</translation>
    </message>
</context>
</TS>
