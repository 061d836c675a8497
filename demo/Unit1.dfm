object Form1: TForm1
  Left = 147
  Top = 236
  Width = 783
  Height = 540
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 935
    Height = 41
    Align = alTop
    TabOrder = 0
    object Label1: TLabel
      Left = 18
      Top = 12
      Width = 27
      Height = 13
      Caption = 'Table'
    end
    object ComboBox1: TComboBox
      Left = 78
      Top = 6
      Width = 145
      Height = 21
      Style = csDropDownList
      ItemHeight = 13
      TabOrder = 0
      OnChange = ComboBox1Change
    end
    object DBNavigator1: TDBNavigator
      Left = 256
      Top = 6
      Width = 240
      Height = 25
      DataSource = DataSource1
      TabOrder = 1
    end
  end
  object XelRowscope1: TXelRowscope
    Left = 160
    Top = 67
    Width = 775
    Height = 472
    AutoCalcSep = True
    DataSource = DataSource1
    EditColor = clLime
    ErrorColor = clRed
    OnEditChange = xelRowscope1EditChange
    OnItemNotify = XelRowscope1ItemNotify
    OnGetShowClass = XelRowscope1GetShowClass
    ReadOnly = False
    ReadonlyAttr.Color = clBtnFace
    ReadonlyAttr.Font.Charset = DEFAULT_CHARSET
    ReadonlyAttr.Font.Color = clWindowText
    ReadonlyAttr.Font.Height = -11
    ReadonlyAttr.Font.Name = 'MS Sans Serif'
    ReadonlyAttr.Font.Style = []
    HighLightAttr.Color = clWhite
    HighLightAttr.Font.Charset = DEFAULT_CHARSET
    HighLightAttr.Font.Color = clWindowText
    HighLightAttr.Font.Height = -11
    HighLightAttr.Font.Name = 'MS Sans Serif'
    HighLightAttr.Font.Style = [fsItalic]
    Color = clBtnFace
    ItemHeight = 22
    TabOrder = 1
  end
  object DataSource1: TDataSource
    DataSet = Table1
    Left = 606
    Top = 46
  end
  object Table1: TTable
    DatabaseName = 'inspector'
    TableName = 'animals.dbf'
    Left = 97
    Top = 183
  end
  object PopupMenu1: TPopupMenu
    Left = 312
    Top = 230
    object Edit1: TMenuItem
      Caption = '&Load...'
    end
  end
  object Database1: TDatabase
    AliasName = 'DBDEMOS'
    Connected = True
    DatabaseName = 'inspector'
    SessionName = 'Default'
    Left = 40
    Top = 90
  end
end
